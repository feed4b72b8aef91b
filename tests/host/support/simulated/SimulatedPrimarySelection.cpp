/*
 * Gives out the test's selection, and counts only the requests that get it.
 */
#include "tests/host/support/simulated/SimulatedPrimarySelection.h"

namespace corvane {

QCoro::Task<std::optional<QString>> SimulatedPrimarySelection::textHeldBy(std::int64_t processId) {
    // With holder 7, process 8 gets nothing unless tellsHolder_ is false.
    if (!holder_ || (tellsHolder_ && holder_ != processId)) co_return std::nullopt;
    ++reads_;
    const QString text = text_;
    co_return text;
}

void SimulatedPrimarySelection::select(std::int64_t holder, QString text) {
    holder_ = holder;
    text_ = std::move(text);
}

}  // namespace corvane
