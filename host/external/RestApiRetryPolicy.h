#pragma once

#include "host/external/HttpTransportError.h"

#include <array>
#include <string_view>

// Whether a REST request whose first attempt failed is sent once more: only idempotent
// methods, and only after a lost connection, a refused connection or a time-out.
namespace corvane::RestApiRetryPolicy {

inline constexpr std::array<std::string_view, 5> idempotentMethods{"GET", "HEAD", "PUT", "DELETE", "OPTIONS"};
inline constexpr std::array<HttpTransportError::Kind, 3> retryableCodes{HttpTransportError::Kind::networkConnectionLost,
                                                                        HttpTransportError::Kind::cannotConnectToHost,
                                                                        HttpTransportError::Kind::timedOut};

// `method` in any letter case.
bool isIdempotent(std::string_view method);
// `method` in any letter case.
bool shouldRetry(std::string_view method, HttpTransportError::Kind code);

}  // namespace corvane::RestApiRetryPolicy
