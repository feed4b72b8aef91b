/*
 * Lists and activates browser tabs by asking the browser's DevTools endpoint afresh for each
 * request. readBrowser opens a session and readTabs fills it in with numbered tabs; the public
 * methods then turn that Reading into record text, a result word or an error. Nothing is kept
 * between requests, so a tab's position can change when tabs open or close. The session stays in
 * the Reading because activation goes over the same connection.
 */
#include "host/platform/browser/DevToolsBrowserAutomation.h"

#include "host/platform/browser/BrowserTabMatching.h"
#include "host/platform/browser/DevToolsSession.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QSettings>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcDevToolsBrowserAutomation, "corvane.BrowserTabService")

using Tab = DevToolsBrowserAutomation::Tab;

// The type is checked before reading, because get<std::string>() throws on other types and a
// missing key may not be indexed in a const object.
std::optional<std::string> textField(const nlohmann::json& object, const char* key) {
    if (!object.contains(key) || !object[key].is_string()) return std::nullopt;
    return object[key].get<std::string>();
}

// The page targets (tabs) among the browser's targets, in the order given.
std::vector<Tab> pageTargets(const nlohmann::json& targets) {
    std::vector<Tab> pages;
    // contains() is also false for a value that is not an object, so an unexpected answer counts
    // as no tabs.
    if (!targets.contains("targetInfos") || !targets["targetInfos"].is_array()) return pages;
    for (const auto& target : targets["targetInfos"]) {
        if (!target.is_object() || textField(target, "type") != "page") continue;
        const auto id = textField(target, "targetId");
        if (!id) continue;
        // A missing address or title becomes empty text, but a target without an id was dropped
        // above, since it could be neither placed in a window nor activated.
        pages.push_back({*id, textField(target, "url").value_or(""), textField(target, "title").value_or("")});
    }
    return pages;
}

nlohmann::json targetParameters(const std::string& targetId) { return {{"targetId", targetId}}; }

std::optional<std::int64_t> windowIdOf(const nlohmann::json& window) {
    if (!window.contains("windowId") || !window["windowId"].is_number_integer()) return std::nullopt;
    return window["windowId"].get<std::int64_t>();
}

// Windows numbered from 1 in the order their first tab appears; tabs from 1 within each.
class WindowNumbering {
public:
    // The new index is computed before the insertion and is discarded when the window is already
    // known. Window ids 40, 12, 40 give the positions 1/1, 2/1 and 1/2 (window/tab).
    void place(Tab& tab, std::int64_t windowId) {
        auto [window, added] =
            windows_.try_emplace(windowId, Window{static_cast<std::int64_t>(windows_.size()) + 1, 0});
        tab.windowIndex = window->second.index;
        tab.tabIndex = ++window->second.tabs;
    }

private:
    struct Window {
        std::int64_t index;
        std::int64_t tabs;
    };
    std::map<std::int64_t, Window> windows_;
};

// Reads the page targets, asks for each one's window and returns the numbered tabs. Other than a
// refusal for a single tab, any failure ends the whole reading, so a partial list is never passed
// off as complete.
QCoro::Task<DevToolsResult<std::vector<Tab>>> readTabs(DevToolsSession& session) {
    const auto targets = co_await session.call("Target.getTargets");
    if (!targets) co_return std::unexpected(targets.error());
    std::vector<Tab> pages = pageTargets(targets->result);
    // All window questions go out at once; their answers are taken in tab order.
    std::vector<QCoro::Task<DevToolsResult<DevToolsAnswer>>> windows;
    windows.reserve(pages.size());
    for (const Tab& page : pages)
        windows.push_back(session.call("Browser.getWindowForTarget", targetParameters(page.targetId)));

    std::vector<Tab> tabs;
    WindowNumbering numbering;
    // Taking the answers in target order, whatever order they arrive in, makes the numbering
    // follow the listing. Tabs left out use up no number.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const auto window = co_await windows[i];
        if (!window && window.error().kind != DevToolsFailure::Kind::refused) co_return std::unexpected(window.error());
        // A tab closed since the listing, or one that is in no window, is left out.
        const auto windowId = window ? windowIdOf(window->result) : std::nullopt;
        if (!windowId) continue;
        numbering.place(pages[i], *windowId);
        tabs.push_back(std::move(pages[i]));
    }
    // Window by window, each window's tabs in their order.
    std::ranges::stable_sort(tabs, {}, [](const Tab& tab) { return tab.windowIndex; });
    co_return tabs;
}

std::string recordText(const std::vector<Tab>& tabs) {
    std::string text;
    // Tab 2 of window 1 with address u and title t gives "1|||2|||u|||t~~~". The address is
    // written as the browser gave it, not normalized.
    for (const Tab& tab : tabs) {
        text += std::to_string(tab.windowIndex) + "|||" + std::to_string(tab.tabIndex) + "|||" + tab.url + "|||" +
                tab.title + "~~~";
    }
    return text;
}

BrowserScriptResult answer(const char* word) { return {word, std::nullopt}; }

}  // namespace

DevToolsSettings DevToolsSettings::fromSettings(const QSettings& settings) {
    DevToolsSettings loaded;
    bool isNumber = false;
    // Reading through text accepts a port stored as a number or as a string with spaces around it.
    // The range is checked before narrowing, since 70000 would otherwise wrap to 4464.
    const int port = settings.value(QLatin1String(portKey)).toString().trimmed().toInt(&isNumber);
    if (isNumber && port > 0 && port <= 65535) loaded.port = static_cast<std::uint16_t>(port);
    return loaded;
}

// The default outcome is notRunning, so readBrowser can return early without filling anything in.
// `tabs` counts only for read and `failure` only for failed.
struct DevToolsBrowserAutomation::Reading {
    enum class Outcome { read, notRunning, failed };
    Outcome outcome = Outcome::notRunning;
    std::unique_ptr<DevToolsSession> session{};
    std::vector<Tab> tabs{};
    BrowserScriptResult failure{};
};

// Logs the failure as well as returning it, so each failed request leaves a trace with its port.
BrowserScriptResult DevToolsBrowserAutomation::failed(const DevToolsFailure& failure) const {
    qCWarning(lcDevToolsBrowserAutomation, "Browser tabs over DevTools port %u failed: %s", unsigned{settings_.port},
              failure.description.c_str());
    return {"", failure.description};
}

QCoro::Task<DevToolsBrowserAutomation::Reading> DevToolsBrowserAutomation::readBrowser() {
    Reading reading;
    if (settings_.port == 0) co_return reading;
    reading.session = std::make_unique<DevToolsSession>(clock_, settings_.timeLimit);
    const auto opened = co_await reading.session->open(http_, settings_.port);
    if (!opened) {
        // An unreachable port means that no browser is listening, which is an ordinary answer and
        // not logged. Once something has answered there, a failure to open the session is an
        // error.
        if (opened.error().kind != DevToolsFailure::Kind::unreachable) {
            reading.outcome = Reading::Outcome::failed;
            reading.failure = failed(opened.error());
        }
        co_return reading;
    }
    auto tabs = co_await readTabs(*reading.session);
    if (!tabs) {
        reading.outcome = Reading::Outcome::failed;
        reading.failure = failed(tabs.error());
        co_return reading;
    }
    reading.outcome = Reading::Outcome::read;
    reading.tabs = std::move(*tabs);
    co_return reading;
}

QCoro::Task<BrowserScriptResult> DevToolsBrowserAutomation::activate(DevToolsSession& session, const Tab& tab,
                                                                     const char* whenRefused) {
    const auto activated = co_await session.call("Target.activateTarget", targetParameters(tab.targetId));
    if (activated) co_return answer(BrowserScriptResult::success);
    // Only a refusal can be turned into a result word; a timeout or lost connection stays an error
    // even when `whenRefused` is set.
    if (activated.error().kind == DevToolsFailure::Kind::refused && whenRefused) co_return answer(whenRefused);
    co_return failed(activated.error());
}

QCoro::Task<BrowserScriptResult> DevToolsBrowserAutomation::listTabs() {
    Reading reading = co_await readBrowser();
    switch (reading.outcome) {
        case Reading::Outcome::read: co_return BrowserScriptResult{recordText(reading.tabs), std::nullopt};
        // No text and no error: the same answer as for a running browser without tabs.
        case Reading::Outcome::notRunning: co_return BrowserScriptResult{};
        case Reading::Outcome::failed: break;
    }
    co_return reading.failure;
}

QCoro::Task<BrowserScriptResult> DevToolsBrowserAutomation::activateTab(std::int64_t windowIndex,
                                                                        std::int64_t tabIndex) {
    Reading reading = co_await readBrowser();
    if (reading.outcome == Reading::Outcome::notRunning) co_return answer(BrowserScriptResult::notRunning);
    if (reading.outcome == Reading::Outcome::failed) co_return reading.failure;
    // The position is looked up in the fresh reading. One that no longer exists gives "FAILED",
    // like a tab the browser refuses to activate.
    for (const Tab& tab : reading.tabs) {
        if (tab.windowIndex == windowIndex && tab.tabIndex == tabIndex) {
            co_return co_await activate(*reading.session, tab, BrowserScriptResult::failed);
        }
    }
    co_return answer(BrowserScriptResult::failed);
}

QCoro::Task<BrowserScriptResult> DevToolsBrowserAutomation::activateMatchingTab(std::string pattern,
                                                                                URLMatchMode matchMode) {
    Reading reading = co_await readBrowser();
    if (reading.outcome == Reading::Outcome::notRunning) co_return answer(BrowserScriptResult::notRunning);
    if (reading.outcome == Reading::Outcome::failed) co_return reading.failure;
    if (reading.tabs.empty()) co_return answer(BrowserScriptResult::noWindows);
    // The list is already in window and tab order, so the first match wins and later ones are not
    // tried. Only the address is normalized here; the pattern must arrive normalized.
    for (const Tab& tab : reading.tabs) {
        if (!BrowserTabMatching::matches(BrowserTabMatching::normalizeTabAddress(tab.url), pattern, matchMode))
            continue;
        // A found tab that cannot be activated is an error, as in the browser's tab scripting.
        co_return co_await activate(*reading.session, tab, nullptr);
    }
    co_return answer(BrowserScriptResult::notFound);
}

}  // namespace corvane
