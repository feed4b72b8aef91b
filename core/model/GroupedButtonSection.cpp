/*
 * Parses a section's colour text on each call, keeping no result.
 */
#include "core/model/GroupedButtonSection.h"

namespace corvane {

std::optional<Color> GroupedButtonSection::resolvedColor() const {
    if (!color) return std::nullopt;
    return Color::fromHex(*color);
}

}  // namespace corvane
