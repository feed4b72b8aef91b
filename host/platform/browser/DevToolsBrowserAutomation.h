#pragma once

#include "host/platform/browser/BrowserAutomation.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

class QSettings;

namespace corvane {

class Clock;
class DevToolsSession;
class HttpClient;
struct DevToolsFailure;

struct DevToolsSettings {
    static constexpr const char* portKey = "browserDevToolsPort";

    // The port on 127.0.0.1 where the browser's remote debugging listens (the browser started
    // with --remote-debugging-port); 0, the default, leaves browser tabs off.
    std::uint16_t port = 0;
    // Each DevTools step (finding the endpoint, connecting, each command) ends within this.
    std::chrono::milliseconds timeLimit{std::chrono::seconds{2}};

    // The port the user set; a value that is not a port from 1 to 65535 leaves tabs off.
    static DevToolsSettings fromSettings(const QSettings& settings);
};

// Google Chrome's place on Linux: a Chromium-family browser with remote debugging on the set
// port, driven through DevTools. Its page targets are the tabs, in Target.getTargets order,
// grouped into windows by Browser.getWindowForTarget and numbered in order of appearance. A
// switch finds its tab as the browser's own tab scripting would (BrowserTabMatching) and
// activates that target. A browser that stops answering ends the request with an error and a
// log line, within the time limit of the step it was at.
class DevToolsBrowserAutomation final : public BrowserAutomation {
public:
    DevToolsBrowserAutomation(HttpClient& http, Clock& clock, DevToolsSettings settings)
        : http_(http), clock_(clock), settings_(settings) {}

    QCoro::Task<BrowserScriptResult> listTabs() override;
    QCoro::Task<BrowserScriptResult> activateTab(std::int64_t windowIndex, std::int64_t tabIndex) override;
    QCoro::Task<BrowserScriptResult> activateMatchingTab(std::string pattern, URLMatchMode matchMode) override;

    struct Tab {
        std::string targetId;
        std::string url;
        std::string title;
        std::int64_t windowIndex = 0;
        std::int64_t tabIndex = 0;
    };

private:
    // The open session and its tabs, or what a request answers instead: the empty text when no
    // browser listens, or an error.
    struct Reading;
    QCoro::Task<Reading> readBrowser();
    // "SUCCESS", or `whenRefused` when the browser refuses (an error when that is null), or an
    // error when it does not answer.
    QCoro::Task<BrowserScriptResult> activate(DevToolsSession& session, const Tab& tab, const char* whenRefused);
    BrowserScriptResult failed(const DevToolsFailure& failure) const;

    HttpClient& http_;
    Clock& clock_;
    DevToolsSettings settings_;
};

}  // namespace corvane
