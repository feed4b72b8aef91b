/*
 * Supplies live section data to loads that may be suspended until a test releases them. Browser
 * tab and window loads count themselves, wait their turn, then copy the data.
 */
#include "tests/host/support/simulated/SimulatedLiveSections.h"

namespace corvane {

void HeldLoads::releaseOldest() {
    if (waiting_.empty()) return;
    const std::coroutine_handle<> load = waiting_.front();
    // Removed before resuming, since the resumed code may start another load that joins the queue.
    waiting_.erase(waiting_.begin());
    load.resume();
}

void HeldLoads::release() {
    // Cleared first, so loads started by resumed code do not wait.
    held_ = false;
    const std::vector<std::coroutine_handle<>> loads = std::move(waiting_);
    waiting_.clear();
    for (const std::coroutine_handle<> load : loads) load.resume();
}

QCoro::Task<BrowserTabListing::BrowserTabResult> SimulatedBrowserTabs::getBrowserTabs() {
    ++loads_;
    co_await held_.turn();
    BrowserTabResult result = result_;
    co_return result;
}

QCoro::Task<std::vector<VSCodeWindow>> SimulatedVSCodeWindows::getVSCodeWindows() {
    ++loads_;
    co_await held_.turn();
    std::vector<VSCodeWindow> windows = windows_;
    co_return windows;
}

std::vector<MacSpace> SimulatedSpaces::getSpaces(const std::optional<SpacesConfig>& config) {
    ++loads_;
    std::vector<MacSpace> spaces = spaces_;
    for (MacSpace& space : spaces) {
        // Labels the copy by the block passed in, or by plain number without one.
        space.label = config ? config->labelFor(space.number) : std::to_string(space.number);
    }
    return spaces;
}

}  // namespace corvane
