/*
 * Lists tabs from two browsers and brings a chosen tab to the front, through one automation object
 * per browser. A listing arrives as delimited text, is parsed into records, counted, cut to a
 * per-browser cap, joined and given favicons by host. Switching goes either straight to a position
 * in a named browser or through a pattern search that tries the browsers in turn. Automation
 * errors are logged at debug level; a listing then carries on with whatever text came back, while
 * a switch ends in a BrowserError.
 */
#include "host/actions/BrowserTabService.h"

#include "host/actions/BrowserTabLog.h"
#include "host/platform/browser/BrowserAutomation.h"
#include "host/platform/browser/BrowserTabMatching.h"

#include <array>
#include <charconv>
#include <set>

namespace corvane {

namespace {

// Ends or separates records: a trailing one leaves an empty last piece, which parseTabList skips.
constexpr std::string_view recordEnd = "~~~";
// Searched in this order.
constexpr std::array browsersInSearchOrder{BrowserType::safari, BrowserType::chrome};
constexpr std::string_view fieldSeparator = "|||";

// Returns views into the given text, which must outlive them. There is always one more piece than
// there are separators: "a~~~b~~~" gives "a", "b" and "", and an empty text gives one empty piece.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator)) {
        pieces.push_back(text.substr(0, at));
        text.remove_prefix(at + separator.size());
    }
    pieces.push_back(text);
    return pieces;
}

// A decimal integer with an optional sign, nothing else.
std::optional<std::int64_t> integer(std::string_view text) {
    // std::from_chars accepts a leading minus but not a plus, so the plus is removed first.
    if (text.starts_with('+')) text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters, so "12" is 12 but "12x" is nothing. A number too
    // large for 64 bits sets the error and is refused as well.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The short names the log uses for the two browsers.
const char* shortName(BrowserType browser) { return browser == BrowserType::safari ? "Firefox" : "Chromium"; }

// The codec's text for the browser, used as the key of the counts, in tab ids and in each tab's
// browser field. The names from shortName are for the log only and must not be mixed with it.
std::string browserName(BrowserType browser) { return std::string(codec::rawText(browser)); }

void keepFirst(std::vector<BrowserTabInfo>& tabs, std::size_t count) {
    // The guard matters: resize on a shorter list would pad it with blank tabs.
    if (tabs.size() > count) tabs.resize(count);
}

// The distinct hosts of the tabs' addresses, in order of first appearance.
std::vector<std::string> distinctHosts(const std::vector<BrowserTabInfo>& tabs) {
    std::vector<std::string> hosts;
    std::set<std::string> seen;
    for (const BrowserTabInfo& tab : tabs) {
        auto host = BrowserTab::urlHost(tab.url);
        // The set takes a copy of the host, so moving the string into the result afterwards is
        // fine. Tabs whose address yields no host are passed over.
        if (host && seen.insert(*host).second) hosts.push_back(std::move(*host));
    }
    return hosts;
}

}  // namespace

BrowserTabService::BrowserTabService(BrowserAutomation& safari, BrowserAutomation& chrome, HttpClient& http,
                                     Clock& clock, FaviconSettings favicons)
    : safari_(safari), chrome_(chrome), favicons_(http, clock, std::move(favicons)) {}

std::vector<BrowserTabInfo> BrowserTabService::parseTabList(std::string_view text, BrowserType browser) {
    std::vector<BrowserTabInfo> tabs;
    if (text.empty()) return tabs;
    for (std::string_view record : split(text, recordEnd)) {
        if (record.empty()) continue;
        const auto fields = split(record, fieldSeparator);
        // A record needs exactly four fields: window, tab, address, title. A title that itself
        // contains "|||" makes a fifth, and the record is dropped.
        if (fields.size() != 4) continue;
        const auto windowIndex = integer(fields[0]);
        const auto tabIndex = integer(fields[1]);
        const std::string_view url = fields[2];
        if (!windowIndex || !tabIndex || url.empty() || url == "missing value") continue;
        // An untitled tab shows its address: "1|||2|||abc|||" becomes window 1, tab 2, with "abc"
        // as both address and title.
        const std::string_view title = fields[3].empty() ? url : fields[3];
        tabs.push_back({std::string(url), std::string(title), *windowIndex, *tabIndex, browser});
    }
    return tabs;
}

QCoro::Task<std::vector<BrowserTabInfo>> BrowserTabService::listTabs(BrowserType browser) {
    const BrowserScriptResult listing = co_await automation(browser).listTabs();
    // An error alone does not end the listing; any text that came with it is still parsed.
    if (listing.error) qCDebug(lcBrowserTabService, "Browser automation error: %s", listing.error->c_str());
    if (listing.text.empty()) co_return std::vector<BrowserTabInfo>{};
    std::vector<BrowserTabInfo> tabs = parseTabList(listing.text, browser);
    qCDebug(lcBrowserTabService, "Found %ld %s tabs", static_cast<long>(tabs.size()), shortName(browser));
    co_return tabs;
}

QCoro::Task<BrowserTabService::BrowserTabResult> BrowserTabService::getBrowserTabs() {
    std::vector<BrowserTabInfo> safariTabs = co_await listTabs(BrowserType::safari);
    std::vector<BrowserTabInfo> chromeTabs = co_await listTabs(BrowserType::chrome);
    // Counted before the cuts below, so the result can report more tabs than it carries. If the
    // cap were 5 per browser, 7 and 2 open tabs would be sent as 5 and 2 but counted as 7 and 2.
    const auto safariCount = static_cast<long>(safariTabs.size());
    const auto chromeCount = static_cast<long>(chromeTabs.size());
    const long total = safariCount + chromeCount;
    qCInfo(lcBrowserTabService, "Found %ld total tabs (%ld Firefox, %ld Chromium)", total, safariCount, chromeCount);

    BrowserTabResult result;
    result.counts = {{browserName(BrowserType::safari), safariCount}, {browserName(BrowserType::chrome), chromeCount}};
    keepFirst(safariTabs, maxTabsPerBrowser);
    keepFirst(chromeTabs, maxTabsPerBrowser);
    if (total > static_cast<long>(ConfigLimits::maxBrowserTabs)) {
        qCCritical(lcBrowserTabService, "Browsers have %ld tabs, limiting to %ld per browser for iOS client.", total,
                   static_cast<long>(maxTabsPerBrowser));
    }
    // The order of the result is fixed here: the safari list first, then the chrome list, each in
    // its listing order.
    std::vector<BrowserTabInfo> combined = std::move(safariTabs);
    combined.insert(combined.end(), chromeTabs.begin(), chromeTabs.end());

    // Done after the cut, so favicons are requested only for tabs that will be sent, and once per
    // host however many tabs share it.
    const std::map<std::string, std::string> favicons = co_await favicons_.fetchFavicons(distinctHosts(combined));
    qCInfo(lcBrowserTabService, "Fetched favicons for %ld domains", static_cast<long>(favicons.size()));

    result.tabs.reserve(combined.size());
    for (BrowserTabInfo& info : combined) {
        const std::string browser = browserName(info.browser);
        // The address and title are moved out of info here, so the host lookup below must read
        // tab.url, not info.url.
        BrowserTab tab{BrowserTab::runtimeID(browser, info.windowIndex, info.tabIndex),
                       std::move(info.url),
                       std::move(info.title),
                       std::nullopt,
                       info.windowIndex,
                       info.tabIndex,
                       browser};
        // Uses the same urlHost as distinctHosts, so the key matches the host that was requested.
        // A tab with no host or no fetched icon keeps faviconData empty.
        if (const auto host = BrowserTab::urlHost(tab.url)) {
            if (const auto favicon = favicons.find(*host); favicon != favicons.end()) tab.faviconData = favicon->second;
        }
        result.tabs.push_back(std::move(tab));
    }
    co_return result;
}

QCoro::Task<std::expected<void, BrowserError>> BrowserTabService::switchToTabByIndex(std::int64_t windowIndex,
                                                                                     std::int64_t tabIndex,
                                                                                     BrowserType browser) {
    qCInfo(lcBrowserTabService, "Switching to %s window %ld tab %ld", browserName(browser).c_str(),
           static_cast<long>(windowIndex), static_cast<long>(tabIndex));
    const BrowserScriptResult switched = co_await automation(browser).activateTab(windowIndex, tabIndex);
    if (switched.error) qCDebug(lcBrowserTabService, "Browser automation error: %s", switched.error->c_str());
    // Success needs both no error and the exact success text. Anything else is reported as
    // tabNotFound, worded for example "Tab at window 1, tab 3".
    if (!switched.error && switched.text == BrowserScriptResult::success) co_return std::expected<void, BrowserError>{};
    co_return std::unexpected(BrowserError::tabNotFound("Tab at window " + std::to_string(windowIndex) + ", tab " +
                                                        std::to_string(tabIndex)));
}

QCoro::Task<std::expected<void, BrowserError>> BrowserTabService::switchToTab(std::string urlPattern,
                                                                              URLMatchMode matchMode) {
    // The browsers are searched with the normalized pattern, while the error at the end quotes the
    // pattern as the caller gave it.
    const std::string pattern = BrowserTabMatching::normalizePattern(urlPattern);
    qCInfo(lcBrowserTabService, "Searching for tab matching '%s' with mode: %s", pattern.c_str(),
           std::string(codec::rawText(matchMode)).c_str());
    // One browser is asked at a time and the first success ends the loop, so at most one browser
    // brings a tab forward. Why an earlier search failed is not passed on: if neither succeeds,
    // the caller gets tabNotFound even where a search ended in appleScriptFailed.
    for (const BrowserType browser : browsersInSearchOrder) {
        const auto found = co_await searchBrowser(browser, pattern, matchMode);
        if (found) {
            qCInfo(lcBrowserTabService, "Found tab in %s", shortName(browser));
            co_return std::expected<void, BrowserError>{};
        }
    }
    qCCritical(lcBrowserTabService, "Tab not found in Firefox or Chromium: %s", urlPattern.c_str());
    co_return std::unexpected(BrowserError::tabNotFound(urlPattern));
}

// One browser's search. The pattern goes to the browser as a value of its own, never into
// script text, so it needs no escaping.
QCoro::Task<std::expected<void, BrowserError>> BrowserTabService::searchBrowser(BrowserType browser,
                                                                                std::string pattern,
                                                                                URLMatchMode matchMode) {
    const std::string name = browserName(browser);
    // Finding and activating are one request, so on success the tab has already been switched to
    // and the caller has nothing more to do.
    const BrowserScriptResult outcome = co_await automation(browser).activateMatchingTab(pattern, matchMode);
    if (outcome.error) {
        qCDebug(lcBrowserTabService, "%s automation error: %s", name.c_str(), outcome.error->c_str());
        // A refusal to be automated is classed with "no such tab" rather than as an automation
        // failure.
        if (outcome.error->find("Not authorized") != std::string::npos)
            co_return std::unexpected(BrowserError::tabNotFound(pattern));
        co_return std::unexpected(BrowserError::appleScriptFailed(*outcome.error));
    }
    qCDebug(lcBrowserTabService, "%s result: %s", name.c_str(), outcome.text.c_str());
    if (outcome.text == BrowserScriptResult::success) co_return std::expected<void, BrowserError>{};
    // These three replies are ordinary ways of having no match, so they become tabNotFound; a
    // reply outside the known ones is treated as a failure and quoted in the error.
    if (outcome.text == BrowserScriptResult::notRunning || outcome.text == BrowserScriptResult::noWindows ||
        outcome.text == BrowserScriptResult::notFound) {
        co_return std::unexpected(BrowserError::tabNotFound(pattern));
    }
    co_return std::unexpected(BrowserError::appleScriptFailed("Unexpected result: " + outcome.text));
}

}  // namespace corvane
