/*
 * Decides whether a failed request may be repeated: the method and the kind of failure must each
 * be in its list in the header.
 */
#include "host/external/RestApiRetryPolicy.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace corvane::RestApiRetryPolicy {

bool isIdempotent(std::string_view method) {
    std::string upper(method);
    // The parameter is unsigned because toupper is undefined for negative values.
    std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return std::ranges::find(idempotentMethods, upper) != idempotentMethods.end();
}

bool shouldRetry(std::string_view method, HttpTransportError::Kind code) {
    return isIdempotent(method) && std::ranges::find(retryableCodes, code) != retryableCodes.end();
}

}  // namespace corvane::RestApiRetryPolicy
