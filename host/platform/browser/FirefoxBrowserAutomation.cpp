/*
 * Answers tab requests without contacting the browser: a listing gets a default result and a
 * switch gets notRunning. Each request first passes through reportIfOpen(), which looks for a
 * Firefox window and logs the limitation once per object.
 */
#include "host/platform/browser/FirefoxBrowserAutomation.h"

#include "host/platform/windows/WindowLayer.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QString>

#include <algorithm>
#include <array>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcFirefoxBrowserAutomation, "corvane.BrowserTabService")

bool isFirefoxWindow(const DesktopWindow& window) {
    // One matching name is enough, in any case and position: an appId of org.mozilla.Firefox
    // matches. The array holds pointers, so the strings are not copied.
    return std::ranges::any_of(
        std::array{&window.appId, &window.className, &window.classInstance}, [](const std::string* name) {
            return QString::fromStdString(*name).contains(QLatin1String("firefox"), Qt::CaseInsensitive);
        });
}

}  // namespace

void FirefoxBrowserAutomation::reportIfOpen() {
    // The flag is tested first, which spares the window search once the notice is out. It stays
    // false while no Firefox window is found, so a later request can still report.
    if (reported_ || !std::ranges::any_of(windows_.windows(), isFirefoxWindow)) return;
    reported_ = true;
    qCInfo(lcFirefoxBrowserAutomation,
           "Firefox is open, but its tabs cannot be listed or switched: Firefox offers no tab "
           "automation to other programs. Tabs of a Chromium-family browser with a DevTools port set are.");
}

QCoro::Task<BrowserScriptResult> FirefoxBrowserAutomation::listTabs() {
    reportIfOpen();
    co_return BrowserScriptResult{};
}

QCoro::Task<BrowserScriptResult> FirefoxBrowserAutomation::activateTab(std::int64_t, std::int64_t) {
    reportIfOpen();
    co_return BrowserScriptResult{BrowserScriptResult::notRunning, std::nullopt};
}

QCoro::Task<BrowserScriptResult> FirefoxBrowserAutomation::activateMatchingTab(std::string, URLMatchMode) {
    reportIfOpen();
    co_return BrowserScriptResult{BrowserScriptResult::notRunning, std::nullopt};
}

}  // namespace corvane
