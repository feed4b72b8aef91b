#pragma once

#include "host/platform/browser/BrowserAutomation.h"

namespace corvane {

class WindowLayer;

// Safari's place on Linux, where the other common browser is Firefox. Firefox lets no other
// program list or switch its tabs, so it lists nothing and answers every switch as a browser
// that is not running; while a Firefox window is open, the first request says why in the log.
class FirefoxBrowserAutomation final : public BrowserAutomation {
public:
    explicit FirefoxBrowserAutomation(WindowLayer& windows) : windows_(windows) {}

    QCoro::Task<BrowserScriptResult> listTabs() override;
    QCoro::Task<BrowserScriptResult> activateTab(std::int64_t windowIndex, std::int64_t tabIndex) override;
    QCoro::Task<BrowserScriptResult> activateMatchingTab(std::string pattern, URLMatchMode matchMode) override;

private:
    void reportIfOpen();

    WindowLayer& windows_;
    bool reported_ = false;
};

}  // namespace corvane
