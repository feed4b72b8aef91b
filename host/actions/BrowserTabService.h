#pragma once

#include "core/model/BrowserTab.h"
#include "core/model/ConfigLimits.h"
#include "host/actions/BrowserTabSwitching.h"
#include "host/actions/FaviconFetcher.h"
#include "host/config/BrowserTabListing.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class BrowserAutomation;

// One tab of a browser's listing, at the browser's own positions when it was listed.
struct BrowserTabInfo {
    std::string url;
    std::string title;
    std::int64_t windowIndex = 0;
    std::int64_t tabIndex = 0;
    BrowserType browser = BrowserType::safari;

    bool operator==(const BrowserTabInfo&) const = default;
};

// The host's contact with web browsers: lists the open tabs of both browsers with a favicon
// per site for the tabs live section, and brings a tab to the front, by its listed position
// or by a pattern its address matches. Keeps nothing between calls. Main thread only.
class BrowserTabService final : public BrowserTabListing, public BrowserTabSwitching {
public:
    // Half the shared limit, so both browsers fit.
    static constexpr std::size_t maxTabsPerBrowser = ConfigLimits::maxBrowserTabs / 2;

    // `safari` and `chrome` drive the two browsers; favicons come over `http`.
    BrowserTabService(BrowserAutomation& safari, BrowserAutomation& chrome, HttpClient& http, Clock& clock,
                      FaviconSettings favicons);

    // Each browser's first tabs, Safari's before Chrome's, and the counts of both before any cap.
    // Never fails: a browser that cannot be read adds no tabs and a count of 0.
    QCoro::Task<BrowserTabResult> getBrowserTabs() override;

    QCoro::Task<std::expected<void, BrowserError>> switchToTabByIndex(std::int64_t windowIndex, std::int64_t tabIndex,
                                                                      BrowserType browser) override;
    QCoro::Task<std::expected<void, BrowserError>> switchToTab(std::string urlPattern, URLMatchMode matchMode) override;

    // The tabs of a listing's record text; malformed records are left out.
    static std::vector<BrowserTabInfo> parseTabList(std::string_view text, BrowserType browser);

private:
    BrowserAutomation& automation(BrowserType browser) { return browser == BrowserType::safari ? safari_ : chrome_; }
    QCoro::Task<std::vector<BrowserTabInfo>> listTabs(BrowserType browser);
    QCoro::Task<std::expected<void, BrowserError>> searchBrowser(BrowserType browser, std::string pattern,
                                                                 URLMatchMode matchMode);

    BrowserAutomation& safari_;
    BrowserAutomation& chrome_;
    FaviconFetcher favicons_;
};

}  // namespace corvane
