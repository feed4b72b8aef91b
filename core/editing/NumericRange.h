#pragma once

#include <optional>
#include <vector>

namespace corvane {

// The numbers an `integer` or `number` field accepts. Both bounds are inclusive and either
// may be open; a sentinel (such as -1 for "wait indefinitely") is accepted even outside the
// bounds. Integers are compared as doubles.
struct NumericRange {
    std::optional<double> minimum{};
    std::optional<double> maximum{};
    std::vector<double> sentinels{};

    // NaN is never contained; an infinity passes an open side.
    bool contains(double value) const;

    bool operator==(const NumericRange&) const = default;
};

}  // namespace corvane
