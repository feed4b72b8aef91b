#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace corvane {

// A line or column index of the deck text, or none, in four bytes: the deck index holds
// several per key of every button, and a std::optional<int> takes twice the room.
class OptionalIndex {
public:
    constexpr OptionalIndex() = default;
    constexpr OptionalIndex(std::nullopt_t) {}             // NOLINT(google-explicit-constructor)
    constexpr OptionalIndex(int index) : value_(index) {}  // NOLINT(google-explicit-constructor)
    constexpr OptionalIndex(std::optional<int> index)      // NOLINT(google-explicit-constructor)
        : value_(index.value_or(none)) {}

    constexpr bool has_value() const { return value_ != none; }
    constexpr explicit operator bool() const { return has_value(); }
    constexpr int operator*() const { return value_; }
    constexpr void reset() { value_ = none; }

    constexpr bool operator==(const OptionalIndex&) const = default;

private:
    static constexpr std::int32_t none = std::numeric_limits<std::int32_t>::min();

    std::int32_t value_ = none;
};

}  // namespace corvane
