/*
 * Drives the DevTools automation over local connections against a fake browser and checks the list
 * text, the result words and the calls the browser received. Requests are coroutines, which run()
 * carries to their result. The time limit follows a simulated clock, so it passes only when a test
 * advances that clock. Outcomes come either as a word in the result's text or as a message in its
 * error, and the tests fix which failure takes which form.
 */
#include "host/platform/browser/DevToolsBrowserAutomation.h"
#include "host/platform/http/QtHttpClient.h"
#include "tests/host/platform/browser/FakeDevToolsServer.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>
#include <QtNetwork/QTcpServer>

namespace corvane {

// GoogleTest finds this through the namespace of its argument when it prints a failed comparison,
// so it must stand outside the unnamed namespace.
void PrintTo(const BrowserScriptResult& result, std::ostream* out) {
    *out << "{\"" << result.text << "\", " << (result.error ? "\"" + *result.error + "\"" : "no error") << "}";
}

namespace {

using host_test::FakeTarget;
using host_test::run;
using namespace std::chrono_literals;

BrowserScriptResult word(const char* text) { return {text, std::nullopt}; }

class DevToolsBrowserAutomationTest : public ::testing::Test {
protected:
    // The order of these members matters: the client takes the clock, and the automation takes
    // both as well as the fake's port, so each is built after what it uses and destroyed before
    // it.
    SimulatedClock clock;
    QtHttpClient http{clock};
    host_test::FakeDevToolsServer browser;
    DevToolsBrowserAutomation automation{http, clock, {browser.port(), 2s}};

    // Runs a request that the browser leaves unanswered: once it waits on the browser, the
    // clock passes the time limit.
    template <class Condition>
    BrowserScriptResult afterTimeLimit(QCoro::Task<BrowserScriptResult> request, Condition waitingOnBrowser) {
        // A QCoro task starts as soon as it is created, so the request is already under way here.
        // The clock may move only once the browser has been reached; otherwise the 2 s could pass
        // before the step under test begins.
        EXPECT_TRUE(host_test::waitUntil(waitingOnBrowser));
        clock.advance(2s);
        return run(std::move(request));
    }
};

TEST_F(DevToolsBrowserAutomationTest, ListsPageTargetsWindowByWindowNumberedInTargetOrder) {
    browser.targets = {{"A", "https://a.test/1", "A one", 7},
                       {"W", "chrome-extension://x/worker.js", "worker", 7, "service_worker"},
                       {"B", "https://b.test/", "B", 3},
                       {"C", "https://a.test/2", "A two", 7},
                       {"D", "about:blank", "", 3},
                       {"U", "chrome://omnibox-popup.top-chrome/", "Omnibox Popup", 7, "browser_ui"}};
    // Windows are numbered by the first page found in them, not by their id: A makes window 7
    // number 1, and B makes window 3 number 2. Tabs count within their window, so C is window 1,
    // tab 2. The worker and the browser_ui target take no number. "|||" separates the fields and
    // "~~~" ends each tab, even one with an empty title.
    EXPECT_EQ(run(automation.listTabs()), word("1|||1|||https://a.test/1|||A one~~~1|||2|||https://a.test/2|||A two~~~"
                                               "2|||1|||https://b.test/|||B~~~2|||2|||about:blank|||~~~"));
    // One window lookup for each of the four pages, none for the other two targets.
    EXPECT_EQ(browser.methods(),
              (std::vector<std::string>{"Target.getTargets", "Browser.getWindowForTarget", "Browser.getWindowForTarget",
                                        "Browser.getWindowForTarget", "Browser.getWindowForTarget"}));
}

TEST_F(DevToolsBrowserAutomationTest, ATabClosedWhileListingIsLeftOut) {
    browser.targets = {{"A", "https://a.test/", "A", 1}, {"B", "https://b.test/", "B", 1}};
    // The fake refuses every window lookup, as for a target that is already gone. Both tabs are
    // skipped, and the result is an empty list without an error.
    browser.refusedMethods = {"Browser.getWindowForTarget"};
    EXPECT_EQ(run(automation.listTabs()), BrowserScriptResult{});
}

TEST_F(DevToolsBrowserAutomationTest, OffOrWithNothingListeningItIsABrowserThatIsNotRunning) {
    browser.targets = {{"A", "https://a.test/", "A", 1}};
    DevToolsBrowserAutomation off(http, clock, {});
    EXPECT_EQ(run(off.listTabs()), BrowserScriptResult{});
    EXPECT_EQ(run(off.activateTab(1, 1)), word("NOT_RUNNING"));
    // With no port set, the answers above come without contacting the browser, although one is
    // listening.
    EXPECT_EQ(browser.versionRequests(), 0);

    // Listening and closing again yields a port number on which nothing answers.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const auto freePort = closed.serverPort();
    closed.close();
    DevToolsBrowserAutomation absent(http, clock, {freePort, 2s});
    EXPECT_EQ(run(absent.listTabs()), BrowserScriptResult{});
    EXPECT_EQ(run(absent.activateTab(1, 1)), word("NOT_RUNNING"));
    EXPECT_EQ(run(absent.activateMatchingTab("a.test", URLMatchMode::contains)), word("NOT_RUNNING"));
}

TEST_F(DevToolsBrowserAutomationTest, SwitchesByPositionAsListed) {
    browser.targets = {
        {"A", "https://a.test/", "A", 5}, {"B", "https://b.test/", "B", 9}, {"C", "https://c.test/", "C", 5}};
    // Window 5 is listed first and holds A and C, window 9 holds B. So (1, 2) is C, (2, 1) is B,
    // and (3, 1) names a window that does not exist.
    EXPECT_EQ(run(automation.activateTab(1, 2)), word("SUCCESS"));
    EXPECT_EQ(run(automation.activateTab(2, 1)), word("SUCCESS"));
    EXPECT_EQ(browser.activated(), (std::vector<std::string>{"C", "B"}));
    EXPECT_EQ(run(automation.activateTab(3, 1)), word("FAILED"));
    browser.refusedMethods = {"Target.activateTarget"};
    EXPECT_EQ(run(automation.activateTab(1, 1)), word("FAILED"));
}

TEST_F(DevToolsBrowserAutomationTest, SwitchesToTheFirstMatchingTabInWindowOrder) {
    browser.targets = {{"G2", "https://github.com/corvane/deck-extras", "Extras", 20},
                       {"G1", "https://GitHub.com/Corvane/Deck/?tab=readme#top", "Deck", 10},
                       {"E1", "http://example.org/a/", "Example", 10}};
    struct Case {
        std::string pattern;
        URLMatchMode mode;
        BrowserScriptResult result;
        std::string activated;
    };
    // The search follows the listed order, window 20 before window 10. The exact pattern does not
    // equal G2's "deck-extras" address, so it reaches G1, whose address is cut to
    // "GitHub.com/Corvane/Deck". As a prefix the same pattern fits both, and G2 wins.
    const std::vector<Case> cases = {
        {"github.com/corvane/deck", URLMatchMode::exact, word("SUCCESS"), "G1"},
        // G2's window is the first one listed.
        {"github.com/corvane/deck", URLMatchMode::startsWith, word("SUCCESS"), "G2"},
        {"example.org", URLMatchMode::contains, word("SUCCESS"), "E1"},
        {"example.org/a", URLMatchMode::exact, word("SUCCESS"), "E1"},
        // Tab addresses lose their query, patterns keep it.
        {"github.com/corvane/deck?tab=readme", URLMatchMode::exact, word("NOT_FOUND"), ""},
        {"gitlab.com", URLMatchMode::contains, word("NOT_FOUND"), ""},
    };
    for (const Case& each : cases) {
        // The fake's list also holds the tabs activated by earlier rows. Comparing sizes keeps a
        // NOT_FOUND row from being credited with the previous row's tab.
        const auto before = browser.activated().size();
        EXPECT_EQ(run(automation.activateMatchingTab(each.pattern, each.mode)), each.result) << each.pattern;
        const auto activated = browser.activated().size() > before ? browser.activated().back() : "";
        EXPECT_EQ(activated, each.activated) << each.pattern;
    }

    browser.refusedMethods = {"Target.activateTarget"};
    // Where activateTab turns a refusal into FAILED, this request passes on the browser's own
    // message as the error.
    EXPECT_EQ(run(automation.activateMatchingTab("example.org", URLMatchMode::contains)),
              (BrowserScriptResult{"", "No target with given id found"}));
    browser.targets.clear();
    // A browser without tabs has its own word, distinct from NOT_FOUND.
    EXPECT_EQ(run(automation.activateMatchingTab("example.org", URLMatchMode::contains)), word("NO_WINDOWS"));
}

TEST_F(DevToolsBrowserAutomationTest, ABrowserThatStopsAnsweringEndsTheRequestAtTheTimeLimit) {
    browser.targets = {{"A", "https://a.test/", "A", 1}};
    host_test::LogCapture log;

    browser.stallVersion = true;
    const auto unanswered = afterTimeLimit(automation.listTabs(), [&] { return browser.versionRequests() == 1; });
    EXPECT_EQ(unanswered.text, "");
    EXPECT_TRUE(unanswered.error);
    browser.stallVersion = false;

    // These are the three calls of a matching activation, in order. Each round replaces the
    // stalled method, so the earlier calls are answered again and the request gets as far as the
    // next one.
    for (const std::string method : {"Target.getTargets", "Browser.getWindowForTarget", "Target.activateTarget"}) {
        browser.stalledMethods = {method};
        // Counted before the request starts, so the clock moves only after this request's own call
        // has arrived.
        const auto seen = std::ranges::count(browser.methods(), method);
        const auto stalled = afterTimeLimit(automation.activateMatchingTab("a.test", URLMatchMode::contains),
                                            [&] { return std::ranges::count(browser.methods(), method) > seen; });
        EXPECT_EQ(stalled, (BrowserScriptResult{"", "The browser did not answer within 2000 ms."})) << method;
    }
    // One message for the stalled version request and one for each of the three stalled methods
    // make 4.
    EXPECT_EQ(log.messages(QStringLiteral("BrowserTabService")).size(), 4u);
    EXPECT_TRUE(log.contains(QStringLiteral("Browser tabs over DevTools port")));
}

TEST_F(DevToolsBrowserAutomationTest, StaysOnItsOwnPortWhateverEndpointTheAnswerNames) {
    browser.targets = {{"A", "https://a.test/", "A", 1}};
    browser.endpointOverride = "ws://192.0.2.7:9/devtools/browser/elsewhere";
    // The answer names another host and port, yet the list still comes from the fake.
    EXPECT_EQ(run(automation.listTabs()), word("1|||1|||https://a.test/|||A~~~"));

    browser.endpointOverride = "ws://127.0.0.1:9/json/new?javascript:alert(1)";
    // The first override showed that a foreign host and port do not matter, so it is the path and
    // query that get this answer refused, with an error instead of a list.
    const auto refused = run(automation.listTabs());
    EXPECT_EQ(refused.text, "");
    EXPECT_EQ(refused.error, "Port " + std::to_string(browser.port()) + " does not answer as a DevTools endpoint.");
}

}  // namespace
}  // namespace corvane
