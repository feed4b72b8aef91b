/*
 * Answers permission requests and notifications with what the test set beforehand.
 */
#include "tests/host/support/simulated/SimulatedNotifications.h"

namespace corvane {

QCoro::Task<std::expected<bool, std::string>> SimulatedNotifications::requestPermission() {
    co_return std::expected<bool, std::string>(permission_);
}

QCoro::Task<std::expected<void, std::string>> SimulatedNotifications::show(std::string title, std::string body) {
    // A failing show returns before the push, so shown() holds successful notifications alone.
    if (showFailure_) co_return std::unexpected(*showFailure_);
    shown_.push_back({std::move(title), std::move(body)});
    co_return std::expected<void, std::string>{};
}

}  // namespace corvane
