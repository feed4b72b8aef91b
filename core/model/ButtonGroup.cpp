/*
 * Instantiates the group's record coding and comparison, and resolves its optional colour text to
 * a colour, falling back to grey.
 */
#include "core/model/ButtonGroup.h"

#include "core/codec/Coding.h"

namespace corvane {

template struct codec::RecordCoding<ButtonGroup>;

bool ButtonGroup::operator==(const ButtonGroup&) const = default;

Color ButtonGroup::resolvedColor() const {
    if (color) {
        if (auto parsed = Color::fromHex(*color)) return *parsed;
    }
    return Color::standardGrey();
}

}  // namespace corvane
