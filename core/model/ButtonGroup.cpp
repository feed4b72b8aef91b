#include "core/model/ButtonGroup.h"

namespace corvane {

Color ButtonGroup::resolvedColor() const {
    if (color) {
        if (auto parsed = Color::fromHex(*color)) return *parsed;
    }
    return Color::standardGrey();
}

}  // namespace corvane
