/*
 * Logs each tab switch as text and then answers from one shared failure setting. Both kinds of
 * switch log before they ask for the answer, so failed attempts appear in the log as well.
 */
#include "tests/host/support/simulated/SimulatedBrowserTabSwitching.h"

namespace corvane {

std::expected<void, BrowserError> SimulatedBrowserTabSwitching::answer() {
    // Copies the failure and leaves it set, so switches keep failing until the test clears it.
    if (failure_) return std::unexpected(*failure_);
    return {};
}

QCoro::Task<std::expected<void, BrowserError>> SimulatedBrowserTabSwitching::switchToTabByIndex(
    std::int64_t windowIndex, std::int64_t tabIndex, BrowserType browser) {
    switches_.push_back("index " + std::string(codec::rawText(browser)) + " " + std::to_string(windowIndex) + " " +
                        std::to_string(tabIndex));
    co_return answer();
}

QCoro::Task<std::expected<void, BrowserError>> SimulatedBrowserTabSwitching::switchToTab(std::string urlPattern,
                                                                                         URLMatchMode matchMode) {
    switches_.push_back("pattern " + std::string(codec::rawText(matchMode)) + " " + urlPattern);
    co_return answer();
}

}  // namespace corvane
