/*
 * Answers browser requests from stored results, after logging each as a line of text. The listing
 * has its own result, while both ways of activating a tab share one. Nothing is matched or checked
 * against the listing, so a switch can succeed for a tab that was never listed.
 */
#include "tests/host/support/simulated/SimulatedBrowserAutomation.h"

#include "core/codec/EnumCoding.h"

namespace corvane {

QCoro::Task<BrowserScriptResult> SimulatedBrowserAutomation::listTabs() {
    requests_.emplace_back("list");
    BrowserScriptResult listing = listing_;  // co_return of a member would move it away
    co_return listing;
}

QCoro::Task<BrowserScriptResult> SimulatedBrowserAutomation::activateTab(std::int64_t windowIndex,
                                                                         std::int64_t tabIndex) {
    requests_.push_back("activate " + std::to_string(windowIndex) + " " + std::to_string(tabIndex));
    // Copied for the same reason as the listing: the stored result must serve later switches too.
    BrowserScriptResult result = switchResult_;
    co_return result;
}

QCoro::Task<BrowserScriptResult> SimulatedBrowserAutomation::activateMatchingTab(std::string pattern,
                                                                                 URLMatchMode matchMode) {
    requests_.push_back("match " + std::string(codec::rawText(matchMode)) + " " + pattern);
    BrowserScriptResult result = switchResult_;
    co_return result;
}

}  // namespace corvane
