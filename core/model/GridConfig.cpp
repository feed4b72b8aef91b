/*
 * Turns the grid block's stored shape text into a ButtonShape, rounded by default.
 */
#include "core/model/GridConfig.h"

namespace corvane {

ButtonShape GridConfig::resolvedButtonShape() const {
    if (!buttonShape) return ButtonShape::rounded;
    return codec::enumFromRawText<ButtonShape>(*buttonShape).value_or(ButtonShape::rounded);
}

}  // namespace corvane
