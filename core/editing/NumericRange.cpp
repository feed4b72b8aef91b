/*
 * Tests a number against sentinels and inclusive bounds.
 */
#include "core/editing/NumericRange.h"

#include <algorithm>
#include <cmath>

namespace corvane {

bool NumericRange::contains(double value) const {
    if (std::isnan(value)) return false;
    // Sentinels come before the bounds, so -1 can pass although the minimum is 0.
    if (std::ranges::find(sentinels, value) != sentinels.end()) return true;
    if (minimum && value < *minimum) return false;
    if (maximum && value > *maximum) return false;
    return true;
}

}  // namespace corvane
