#pragma once

#include "host/platform/browser/BrowserAutomation.h"

#include <string>
#include <vector>

namespace corvane {

// A browser for tests: answers each request with the result the test set, and records the
// requests as lines such as "list", "activate 2 1" or "match contains github.com/x".
class SimulatedBrowserAutomation final : public BrowserAutomation {
public:
    QCoro::Task<BrowserScriptResult> listTabs() override;
    QCoro::Task<BrowserScriptResult> activateTab(std::int64_t windowIndex, std::int64_t tabIndex) override;
    QCoro::Task<BrowserScriptResult> activateMatchingTab(std::string pattern, URLMatchMode matchMode) override;

    // The listing's record text; empty (no browser) by default.
    void setTabList(BrowserScriptResult listing) { listing_ = std::move(listing); }
    // What both kinds of switch answer; "NOT_RUNNING" by default.
    void setSwitchResult(BrowserScriptResult result) { switchResult_ = std::move(result); }
    const std::vector<std::string>& requests() const { return requests_; }

private:
    BrowserScriptResult listing_{};
    BrowserScriptResult switchResult_{BrowserScriptResult::notRunning, std::nullopt};
    std::vector<std::string> requests_;
};

}  // namespace corvane
