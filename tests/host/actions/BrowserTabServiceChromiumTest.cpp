// A listing and switches against a real headless Chromium with a temporary profile, its pages
// and favicons served from a local test server.

#include "host/actions/BrowserTabService.h"
#include "host/platform/browser/DevToolsBrowserAutomation.h"
#include "host/platform/browser/DevToolsSession.h"
#include "host/platform/browser/FirefoxBrowserAutomation.h"
#include "host/platform/http/QtHttpClient.h"
#include "host/platform/time/SystemClock.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/FakeHttpServer.h"
#include "tests/host/support/FreePort.h"
#include "tests/host/support/simulated/SimulatedWindowLayer.h"

#include <gtest/gtest.h>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>

#include <algorithm>

namespace corvane {
namespace {

using host_test::run;
using namespace std::chrono_literals;

const QString chromium = QStringLiteral("/usr/bin/chromium");

std::uint16_t freePort() { return host_test::freeListenPort(); }

// A page titled after its path that reports whether it is shown, now and whenever that changes.
host_test::FakeHttpReply page(const QString& path) {
    // The same bytes answer any query, so the test can compare every tab's favicon with one known
    // value.
    if (path == QLatin1String("/icon")) return host_test::FakeHttpReply::text(200, "PNG-BYTES", "image/png");
    // An empty reply is enough here. What counts is the request itself, which the server keeps
    // with its page and state values for shown() to search.
    if (path == QLatin1String("/state")) return host_test::FakeHttpReply::text(204, {});
    const QByteArray title = path.mid(1).toUtf8();
    return host_test::FakeHttpReply::text(
        200,
        "<html><head><title>" + title + "</title></head><body>" + title +
            "<script>function report() { fetch('/state?page=' + document.title + '&state=' + "
            "document.visibilityState); }"
            "document.addEventListener('visibilitychange', report); report();</script></body></html>",
        "text/html");
}

// Each test gets its own Chromium process. The fixture's DevTools session is only for arranging
// tabs and watching titles; the service under test connects to the same port through its own
// DevToolsBrowserAutomation.
class BrowserTabServiceChromiumTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo(chromium).isExecutable()) GTEST_SKIP() << "Chromium is not installed";
        browser.setProgram(chromium);
        // The debugging port is picked before the launch because both the session and the service
        // under test need to know it. The temporary profile keeps the run apart from a user's own,
        // and /One becomes the first tab.
        browser.setArguments(
            {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
             QStringLiteral("--disable-quic"), QStringLiteral("--no-first-run"),
             QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
             QStringLiteral("--disable-sync"), QStringLiteral("--remote-debugging-port=%1").arg(port),
             QStringLiteral("--user-data-dir=") + profile.path(), pages.url(QStringLiteral("/One")).toString()});
        // Error output joins standard output so that readAll() in the failure message below shows
        // both.
        browser.setProcessChannelMode(QProcess::MergedChannels);
        browser.start();
        ASSERT_TRUE(browser.waitForStarted(10000));
        // A started process does not yet mean an open debugging port, so connecting is retried for
        // up to 30 seconds.
        ASSERT_TRUE(host_test::waitUntil([&] { return openSession(); }, 30s)) << browser.readAll().toStdString();
        // A tab opened before the first window is there would get a window of its own.
        ASSERT_TRUE(hasPage(QStringLiteral("One")));
    }

    // This also runs after a skipped or failed SetUp, when there may be no process to stop. The
    // session goes first, while the browser is still there, and a browser that ignores the polite
    // request for ten seconds is killed.
    void TearDown() override {
        session.reset();
        if (browser.state() == QProcess::NotRunning) return;
        browser.terminate();
        if (!browser.waitForFinished(10000)) {
            browser.kill();
            browser.waitForFinished(5000);
        }
    }

    // Makes one connection attempt. A failed session is dropped, so every retry from SetUp starts
    // with a new object and session is non-null only after success.
    bool openSession() {
        session = std::make_unique<DevToolsSession>(clock, 2s);
        if (run(session->open(http, port))) return true;
        session.reset();
        return false;
    }

    // A failed call is recorded as a test failure but does not stop the test; the caller then gets
    // a null JSON value.
    nlohmann::json call(std::string method, nlohmann::json params = nlohmann::json::object()) {
        auto answer = run(session->call(std::move(method), std::move(params)));
        EXPECT_TRUE(answer) << (answer ? "" : answer.error().description);
        return answer ? answer->result : nlohmann::json();
    }

    // Opens a page in a new tab, or in a new window, and waits until it has its title.
    void open(const QString& path, bool newWindow) {
        call("Target.createTarget", {{"url", pages.url(path).toString().toStdString()}, {"newWindow", newWindow}});
        // The title comes from the page's own HTML, so waiting for it means the page has loaded
        // and not merely that a tab was created.
        ASSERT_TRUE(hasPage(path.mid(1)));
    }

    // Waits until a page has the title.
    bool hasPage(const QString& title) {
        return host_test::waitUntil(
            [&] {
                const nlohmann::json targets = call("Target.getTargets");
                return std::ranges::any_of(targets["targetInfos"], [&](const nlohmann::json& target) {
                    // The type is compared too, because the browser also lists targets that are
                    // not pages.
                    return target["type"] == "page" && target["title"] == title.toStdString();
                });
            },
            30s);
    }

    // Waits until the page reports that it is shown.
    bool shown(const QString& title) {
        // Searches every request recorded so far, so an old report counts as well. Clear the
        // requests before a switch whose effect is to be checked here.
        return host_test::waitUntil([&] {
            return std::ranges::any_of(pages.requests(), [&](const host_test::FakeHttpRequest& request) {
                return request.path() == QLatin1String("/state") && request.query(QStringLiteral("page")) == title &&
                       request.query(QStringLiteral("state")) == QLatin1String("visible");
            });
        });
    }

    SystemClock clock;
    QtHttpClient http{clock};
    host_test::FakeHttpServer pages{[](const host_test::FakeHttpRequest& request) { return page(request.path()); }};
    QTemporaryDir profile;
    std::uint16_t port = freePort();
    QProcess browser;
    std::unique_ptr<DevToolsSession> session;
    SimulatedWindowLayer windows;
    // No windows are set in the simulated layer, so this browser contributes no tabs to the
    // listing.
    FirefoxBrowserAutomation firefox{windows};
};

TEST_F(BrowserTabServiceChromiumTest, ListsTheTabsOfEachWindowAndSwitchesToThem) {
    // Two joins One's window while Three gets a window of its own, which gives both a shared and a
    // separate window index to compare.
    open(QStringLiteral("/Two"), false);
    open(QStringLiteral("/Three"), true);
    DevToolsBrowserAutomation devTools(http, clock, {port, 5s});
    BrowserTabService service(firefox, devTools, http, clock, {pages.baseAddress() + QStringLiteral("/icon?domain=")});

    const auto listing = run(service.getBrowserTabs());
    // The "Safari" entry counts the first automation given to the service, which here is the
    // Firefox one.
    EXPECT_EQ(listing.counts, (std::map<std::string, std::int64_t>{{"Safari", 0}, {"Google Chrome", 3}}));
    ASSERT_EQ(listing.tabs.size(), 3u);
    std::map<std::string, BrowserTab> byTitle;
    // Tabs are looked up by title so that the checks do not depend on the order in which Chromium
    // lists them. The size check below shows that no two shared a title.
    for (const BrowserTab& tab : listing.tabs) byTitle[tab.title] = tab;
    ASSERT_EQ(byTitle.size(), 3u);
    EXPECT_EQ(byTitle["One"].windowIndex, byTitle["Two"].windowIndex);
    EXPECT_NE(byTitle["One"].windowIndex, byTitle["Three"].windowIndex);
    EXPECT_NE(byTitle["One"].tabIndex, byTitle["Two"].tabIndex);
    for (const BrowserTab& tab : listing.tabs) {
        EXPECT_EQ(tab.browser, "Google Chrome");
        EXPECT_EQ(tab.id, BrowserTab::runtimeID("Google Chrome", tab.windowIndex, tab.tabIndex));
        EXPECT_EQ(tab.faviconData, QByteArray("PNG-BYTES").toBase64().toStdString());
    }
    // One favicon request for the one host.
    EXPECT_EQ(std::ranges::count_if(pages.requests(),
                                    [](const auto& request) { return request.path() == QLatin1String("/icon"); }),
              1);

    // Two, opened last in One's window, is in front there; switching brings One back.
    const BrowserTab& one = byTitle["One"];
    // One already reported itself visible when it first loaded. Without clearing that report,
    // shown() would succeed even if the switch did nothing.
    pages.clearRequests();
    EXPECT_TRUE(run(service.switchToTabByIndex(one.windowIndex, one.tabIndex, BrowserType::chrome)));
    EXPECT_TRUE(shown(QStringLiteral("One")));
    EXPECT_EQ(run(service.switchToTabByIndex(9, 1, BrowserType::chrome)).error(),
              BrowserError::tabNotFound("Tab at window 9, tab 1"));

    const std::string two = pages.url(QStringLiteral("/Two")).toString().toStdString();
    pages.clearRequests();
    EXPECT_TRUE(run(service.switchToTab(two, URLMatchMode::exact)));
    EXPECT_TRUE(shown(QStringLiteral("Two")));
    // A bare host matches here although the tabs' addresses begin with a scheme, and all three
    // pages share it, so only success is checked and not which tab came forward.
    EXPECT_TRUE(run(service.switchToTab("127.0.0.1", URLMatchMode::startsWith)));
    // Exact matching takes the query into account: the same address found a tab above, but not
    // with "?query" added. The error carries the pattern as the caller gave it.
    EXPECT_EQ(run(service.switchToTab(two + "?query", URLMatchMode::exact)).error(),
              BrowserError::tabNotFound(two + "?query"));
}

}  // namespace
}  // namespace corvane
