/*
 * Counts messages and bytes in a window that opens with its first message; messages over the limit
 * are counted too.
 */
#include "host/server/PreAuthenticationBudget.h"

namespace corvane {

bool PreAuthenticationBudget::spend(std::size_t bytes, Clock::MonotonicTime now) {
    if (!windowStart_ || now - *windowStart_ >= window) {
        windowStart_ = now;
        messages_ = 0;
        bytes_ = 0;
    }
    ++messages_;
    bytes_ += bytes;
    return messages_ <= maxMessages && bytes_ <= maxBytes;
}

}  // namespace corvane
