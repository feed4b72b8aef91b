#include "host/server/ConnectionAdmission.h"

namespace corvane {

ConnectionAdmission::Decision ConnectionAdmission::admit(std::size_t openConnections,
                                                         std::size_t unauthenticatedFromAddress) {
    if (openConnections >= maxConcurrentConnections) return Decision::tooManyConnections;
    if (unauthenticatedFromAddress >= maxUnauthenticatedPerAddress) return Decision::tooManyFromAddress;
    const auto now = clock_.monotonicNow();
    while (!recentConnections_.empty() && recentConnections_.front() < now - rateWindow) recentConnections_.pop_front();
    if (recentConnections_.size() >= maxConnectionsPerMinute) return Decision::rateLimited;
    recentConnections_.push_back(now);
    return Decision::admitted;
}

}  // namespace corvane
