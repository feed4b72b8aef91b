#pragma once

#include <string>

namespace corvane {

// An HTTP request that ended without a response: the connection could not be made, broke
// off, timed out or was cancelled.
struct TransportError {
    // The kinds a caller tells apart; everything else is `other`.
    enum class Kind {
        connectionLost,  // the connection broke before the response was complete
        cannotConnect,   // no connection could be made (refused)
        timedOut,        // no progress within the time allowed
        other,
    };

    Kind kind = Kind::other;
    // Where `code` comes from and the code itself, for log lines.
    std::string domain;
    int code = 0;
    std::string description;

    bool operator==(const TransportError&) const = default;
};

}  // namespace corvane
