#pragma once

#include "core/editing/EditItemKind.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>

// Ids of new pages, sections and buttons: the kind's raw value, "-", and exactly 8 lowercase
// hexadecimal digits, such as "button-0a1b2c3d". The random source is the caller's, so tests
// can fix it; the forms without one draw from the system's random device.
namespace corvane::EditItemID {

// The id of `kind` with the 8-digit suffix of `value`.
std::string format(EditItemKind kind, std::uint32_t value);

// A value drawn uniformly from the whole 32-bit range. A generator whose range is exactly
// that range gives its own value unchanged.
template <std::uniform_random_bit_generator Generator>
std::uint32_t draw(Generator& generator) {
    using Result = typename Generator::result_type;
    if constexpr (Generator::min() == 0 && Generator::max() == Result(std::numeric_limits<std::uint32_t>::max())) {
        return static_cast<std::uint32_t>(generator());
    } else {
        std::uniform_int_distribution<std::uint32_t> distribution(0, std::numeric_limits<std::uint32_t>::max());
        return distribution(generator);
    }
}

template <std::uniform_random_bit_generator Generator>
std::string generate(EditItemKind kind, Generator& generator) {
    return format(kind, draw(generator));
}

std::string generate(EditItemKind kind);

// A new id of `kind` that never equals `existing`: when the drawn id happens to be
// `existing`, the next value (wrapping from ffffffff to 00000000) is used instead.
std::string regenerate(std::string_view existing, EditItemKind kind, std::uint32_t drawn);

template <std::uniform_random_bit_generator Generator>
std::string regenerate(std::string_view existing, EditItemKind kind, Generator& generator) {
    return regenerate(existing, kind, draw(generator));
}

std::string regenerate(std::string_view existing, EditItemKind kind);

// Whether `candidate` is an id of a page, section or button (of `expected` when given).
// The kind is the text before the last "-"; chrome rows never have ids of this form.
bool isWellFormed(std::string_view candidate, std::optional<EditItemKind> expected = std::nullopt);

}  // namespace corvane::EditItemID
