/*
 * Maps the stored style text to a style, with none for absent or unknown text.
 */
#include "core/model/BackgroundConfig.h"

namespace corvane {

BackgroundStyle BackgroundConfig::resolvedStyle() const {
    if (!style) return BackgroundStyle::none;
    return codec::enumFromRawText<BackgroundStyle>(*style).value_or(BackgroundStyle::none);
}

}  // namespace corvane
