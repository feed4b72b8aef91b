#pragma once

#include "host/external/TransportError.h"

#include <array>
#include <string_view>

// Whether a REST request whose first attempt failed is sent once more: only idempotent
// methods, and only after a lost connection, a refused connection or a time-out.
namespace corvane::RestApiRetryPolicy {

inline constexpr std::array<std::string_view, 5> idempotentMethods{"GET", "HEAD", "PUT", "DELETE", "OPTIONS"};
inline constexpr std::array<TransportError::Kind, 3> retryableCodes{
    TransportError::Kind::connectionLost, TransportError::Kind::cannotConnect, TransportError::Kind::timedOut};

// `method` in any letter case.
bool isIdempotent(std::string_view method);
// `method` in any letter case.
bool shouldRetry(std::string_view method, TransportError::Kind code);

}  // namespace corvane::RestApiRetryPolicy
