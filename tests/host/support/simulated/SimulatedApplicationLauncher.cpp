/*
 * Decides each launch from the test's tables: an id not installed is reported as not found even if
 * a failure was set for it, and only successful launches are recorded.
 */
#include "tests/host/support/simulated/SimulatedApplicationLauncher.h"

namespace corvane {

QCoro::Task<std::expected<void, LaunchFailure>> SimulatedApplicationLauncher::launch(std::string desktopId) {
    if (!installed_.contains(desktopId)) co_return std::unexpected(LaunchFailure{LaunchFailure::Kind::notFound, {}});
    if (const auto failure = failures_.find(desktopId); failure != failures_.end())
        co_return std::unexpected(LaunchFailure{LaunchFailure::Kind::failed, failure->second});
    launched_.push_back(desktopId);
    co_return std::expected<void, LaunchFailure>{};
}

}  // namespace corvane
