/*
 * Runs BrowserTabService against two scripted browsers, a scripted HTTP client and a clock that
 * the tests advance by hand. Tests put in record text or a switch result, run the service's
 * coroutine, then compare the returned tabs and counts, the requests made and the log lines. The
 * first automation is called Safari in results but Firefox in some log lines, and the second
 * Google Chrome or Chromium, so expected texts mix the names. The log capture lasts for a whole
 * test, so loops that check each case's lines clear it first.
 */
#include "host/actions/BrowserTabService.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedBrowserAutomation.h"
#include "tests/host/support/simulated/SimulatedClock.h"
#include "tests/host/support/simulated/SimulatedHttpClient.h"

#include <gtest/gtest.h>
#include <QtCore/QUrlQuery>

namespace corvane {
namespace {

using host_test::run;
using namespace std::chrono_literals;

// Records "<window>|||<tab>|||<address>|||<title>~~~" for `count` tabs, `perWindow` to a window.
std::string records(int count, const std::string& host = "a.test", int perWindow = 10) {
    // Window and tab numbers start at 1. With 7 tabs to a window, i = 9 gives window 9 / 7 + 1 = 2
    // and tab 9 % 7 + 1 = 3, with the address ending in /9.
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += std::to_string(i / perWindow + 1) + "|||" + std::to_string(i % perWindow + 1) + "|||https://" + host +
                "/" + std::to_string(i) + "|||Tab " + std::to_string(i) + "~~~";
    }
    return text;
}

// Narrowed to the service's own lines, so that messages from elsewhere do not upset comparisons of
// the whole list.
std::vector<QString> browserTabLines(const host_test::LogCapture& log) {
    return log.messages(QStringLiteral("BrowserTabService"));
}

// Asks for exactly one match, so a line logged twice does not pass for a line logged once.
bool hasLine(const host_test::LogCapture& log, const QString& line) {
    return std::ranges::count(browserTabLines(log), line) == 1;
}

class BrowserTabServiceTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    SimulatedBrowserAutomation safari;
    SimulatedBrowserAutomation chrome;
    // Answers 404 unless a test sets another handler, so by default tabs are listed without
    // favicon data.
    SimulatedHttpClient http{[](const HttpRequest&) { return SimulatedHttpClient::answer(404, {}); }};
    // Declared after the browsers, client and clock it is built from. Tests change those objects
    // afterwards, and the service sees the changes.
    BrowserTabService service{safari, chrome, http, clock, {QStringLiteral("https://icons.test/get?domain=")}};
    host_test::LogCapture log;
};

TEST_F(BrowserTabServiceTest, MalformedRecordsAreLeftOut) {
    const std::string text =
        "1|||1|||https://a.test/|||A~~~"
        "1|||2|||https://b.test/|||B|||extra~~~"
        "x|||3|||https://c.test/|||C~~~"
        "1|||4||||||D~~~"
        "1|||5|||missing value|||E~~~"
        "1|||6|||https://f.test/|||~~~"
        "~~~~~~"
        "1|||7|||https://h.test/|||a title with ||| inside~~~"
        "2|||1|||https://g.test/|||G cut at ~~~the marks~~~"
        "2|||+2|||https://i.test/|||I~~~"
        "2|||3|||https://j.test/|||J";
    // F has no title, so its address stands in. "+2" is read as tab 2, and J is accepted although
    // no record mark follows it.
    EXPECT_EQ(BrowserTabService::parseTabList(text, BrowserType::chrome),
              (std::vector<BrowserTabInfo>{{"https://a.test/", "A", 1, 1, BrowserType::chrome},
                                           {"https://f.test/", "https://f.test/", 1, 6, BrowserType::chrome},
                                           {"https://g.test/", "G cut at ", 2, 1, BrowserType::chrome},
                                           {"https://i.test/", "I", 2, 2, BrowserType::chrome},
                                           {"https://j.test/", "J", 2, 3, BrowserType::chrome}}));
    EXPECT_TRUE(BrowserTabService::parseTabList("", BrowserType::safari).empty());
}

TEST_F(BrowserTabServiceTest, EachBrowserKeepsItsFirst75TabsWhileTheCountsStayTrue) {
    struct Case {
        int safariTabs;
        int chromeTabs;
        std::size_t listed;
        bool limitLogged;
    };
    // The limit applies to each browser separately: 100 and 60 tabs give 75 + 60 = 135 listed. The
    // log line depends on the total instead: it appears for 160 and 151 tabs but not for 110 or
    // 76, even though those lists are cut too.
    for (const Case& each : std::vector<Case>{
             {100, 10, 85, false}, {100, 60, 135, true}, {75, 0, 75, false}, {76, 0, 75, false}, {0, 151, 75, true}}) {
        safari.setTabList({records(each.safariTabs), std::nullopt});
        chrome.setTabList({records(each.chromeTabs, "b.test", 7), std::nullopt});
        log.clear();
        const auto result = run(service.getBrowserTabs());
        const std::string label = std::to_string(each.safariTabs) + "+" + std::to_string(each.chromeTabs);
        EXPECT_EQ(result.tabs.size(), each.listed) << label;
        // Counts are taken before the cut, so 100 tabs are reported as 100 while 75 are listed.
        EXPECT_EQ(result.counts, (std::map<std::string, std::int64_t>{{"Safari", each.safariTabs},
                                                                      {"Google Chrome", each.chromeTabs}}))
            << label;
        const QString limitLine = QStringLiteral("Browsers have %1 tabs, limiting to 75 per browser for iOS client.")
                                      .arg(each.safariTabs + each.chromeTabs);
        EXPECT_EQ(hasLine(log, limitLine), each.limitLogged) << label;
        EXPECT_TRUE(hasLine(log, QStringLiteral("Found %1 total tabs (%2 Firefox, %3 Chromium)")
                                     .arg(each.safariTabs + each.chromeTabs)
                                     .arg(each.safariTabs)
                                     .arg(each.chromeTabs)))
            << label;
    }
    // Safari's first, then Chrome's, each in listing order, with the runtime ids.
    safari.setTabList({records(2), std::nullopt});
    // Nine tabs at eight to a window put the last one (i = 8) at window 2, tab 1. After Safari's
    // two tabs it is at index 2 + 8 = 10 in the result.
    chrome.setTabList({records(9, "b.test", 8), std::nullopt});
    const auto result = run(service.getBrowserTabs());
    ASSERT_EQ(result.tabs.size(), 11u);
    EXPECT_EQ(result.tabs[0], (BrowserTab{"safari-1-1", "https://a.test/0", "Tab 0", std::nullopt, 1, 1, "Safari"}));
    EXPECT_EQ(result.tabs[1].id, "safari-1-2");
    // The id uses the browser's name in lower case with its space kept, followed by the window and
    // tab numbers.
    EXPECT_EQ(result.tabs[10],
              (BrowserTab{"google chrome-2-1", "https://b.test/8", "Tab 8", std::nullopt, 2, 1, "Google Chrome"}));
}

TEST_F(BrowserTabServiceTest, WithNoBrowserReadableThereAreNoTabsAndNoFaviconRequests) {
    safari.setTabList({"", "Not authorized to send Apple events to Safari."});
    const auto result = run(service.getBrowserTabs());
    EXPECT_TRUE(result.tabs.empty());
    // Both names stay in the counts at 0, so the result alone does not tell an unreadable browser
    // from one without tabs. The log line below does.
    EXPECT_EQ(result.counts, (std::map<std::string, std::int64_t>{{"Safari", 0}, {"Google Chrome", 0}}));
    EXPECT_TRUE(http.requests().empty());
    EXPECT_TRUE(
        hasLine(log, QStringLiteral("Browser automation error: Not authorized to send Apple events to Safari.")));
    EXPECT_TRUE(hasLine(log, QStringLiteral("Found 0 total tabs (0 Firefox, 0 Chromium)")));
}

TEST_F(BrowserTabServiceTest, EachHostIsAskedForOnceWithItsNameEncoded) {
    // The domain is read back decoded. Had the service left the & in "a&b.test" unencoded, the
    // query would split there, the value would be "a", and the request would fall through to the
    // 404.
    http.setHandler([](const HttpRequest& request) {
        const QString domain = QUrlQuery(request.url).queryItemValue(QStringLiteral("domain"), QUrl::FullyDecoded);
        if (domain == QLatin1String("a.test")) return SimulatedHttpClient::answer(200, "PNG-A");
        if (domain == QLatin1String("a&b.test")) return SimulatedHttpClient::answer(200, "PNG-AB");
        if (domain == QLatin1String("empty.test")) return SimulatedHttpClient::answer(200, {});
        if (domain == QLatin1String("down.test"))
            return SimulatedHttpClient::failure(HttpFailure::Kind::transport, "refused");
        return SimulatedHttpClient::answer(404, "not here");
    });
    // The first ten records fill window 1 with tabs of a single host. Window 2 then holds one tab
    // for each special case, and about:blank is there because it has no host to ask about.
    chrome.setTabList({records(10, "a.test") + "2|||1|||https://a&b.test/x|||AB~~~2|||2|||about:blank|||Blank~~~" +
                           "2|||3|||https://missing.test/|||M~~~2|||4|||https://empty.test/|||E~~~" +
                           "2|||5|||https://down.test/|||D~~~",
                       std::nullopt});
    const auto result = run(service.getBrowserTabs());

    std::vector<QString> asked;
    for (const HttpRequest& request : http.requests()) asked.push_back(request.url.toString(QUrl::FullyEncoded));
    // Fifteen tabs lead to five requests, in the order the hosts first appear: a.test is asked for
    // once for its ten tabs, and about:blank not at all.
    EXPECT_EQ(asked, (std::vector<QString>{QStringLiteral("https://icons.test/get?domain=a.test&sz=64"),
                                           QStringLiteral("https://icons.test/get?domain=a%26b.test&sz=64"),
                                           QStringLiteral("https://icons.test/get?domain=missing.test&sz=64"),
                                           QStringLiteral("https://icons.test/get?domain=empty.test&sz=64"),
                                           QStringLiteral("https://icons.test/get?domain=down.test&sz=64")}));
    ASSERT_EQ(result.tabs.size(), 15u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(result.tabs[i].faviconData, QByteArray("PNG-A").toBase64().toStdString());
    EXPECT_EQ(result.tabs[10].faviconData, QByteArray("PNG-AB").toBase64().toStdString());
    // These are the blank page, the 404, the empty 200 and the failed connection. None of them
    // gives favicon data, and none removes its tab from the listing.
    for (int i = 11; i < 15; ++i) EXPECT_FALSE(result.tabs[i].faviconData) << result.tabs[i].url;
    // Only a.test and a&b.test count as fetched; the empty 200 does not.
    EXPECT_TRUE(hasLine(log, QStringLiteral("Fetched favicons for 2 domains")));
    EXPECT_TRUE(hasLine(log, QStringLiteral("Failed to fetch favicon for down.test: refused")));
}

TEST_F(BrowserTabServiceTest, WithoutAFaviconServiceNoneIsAskedFor) {
    // The fixture's service has an icon address, so this one is built over the same browsers and
    // client. The empty request list shows that the lookup is skipped, not tried and failed.
    BrowserTabService withoutIcons(safari, chrome, http, clock, {QString()});
    chrome.setTabList({records(3), std::nullopt});
    const auto result = run(withoutIcons.getBrowserTabs());
    EXPECT_EQ(result.tabs.size(), 3u);
    EXPECT_TRUE(http.requests().empty());
}

// A favicon service that takes `answerTime` for every request, answering 404, or fails it with
// a time-out when the request's time limit is shorter; it counts the requests under way.
class SlowHttpClient final : public HttpClient {
public:
    SlowHttpClient(Clock& clock, std::chrono::milliseconds answerTime) : clock_(clock), answerTime_(answerTime) {}

    QCoro::Task<HttpResult> send(HttpRequest request) override {
        // value() throws when a request has no time limit, so the service has to set one on every
        // favicon request sent here.
        const std::chrono::milliseconds limit = request.timeout.value();
        limits.push_back(limit);
        // Counted before the wait and uncounted after it, so requests that are suspended together
        // overlap in the count and the peak shows how many ran at once.
        mostUnderWay = std::max(mostUnderWay, ++underWay);
        // A limit equal to the answer time still gets its answer; only a shorter one times out.
        const bool timesOut = limit < answerTime_;
        co_await clock_.sleep(timesOut ? limit : answerTime_);
        --underWay;
        if (timesOut) co_return SimulatedHttpClient::failure(HttpFailure::Kind::timeout, "The request timed out.");
        co_return SimulatedHttpClient::answer(404, {});
    }

    std::vector<std::chrono::milliseconds> limits;
    int underWay = 0;
    int mostUnderWay = 0;

private:
    Clock& clock_;
    std::chrono::milliseconds answerTime_;
};

TEST(BrowserTabServiceFaviconTest, SixRequestsAtATimeEachWithinFiveSecondsAndTenSecondsInAll) {
    SimulatedClock clock;
    SlowHttpClient http(clock, 4s);
    SimulatedBrowserAutomation safari;
    SimulatedBrowserAutomation chrome;
    BrowserTabService service(safari, chrome, http, clock, {QStringLiteral("https://icons.test/get?domain=")});
    std::string tabs;
    // Thirty different hosts, because tabs sharing a host would share one request and never fill
    // the six places.
    for (int i = 0; i < 30; ++i)
        tabs += "1|||" + std::to_string(i + 1) + "|||https://site" + std::to_string(i) + ".test/|||S~~~";
    chrome.setTabList({tabs, std::nullopt});

    // The coroutine runs up to its first wait as soon as it is called, so the first six requests
    // are already sent before the clock moves.
    auto listing = service.getBrowserTabs();
    EXPECT_EQ(http.limits.size(), 6u);
    // The listing has to hold on until exactly ten seconds. The third round, sent at 8 s, cannot
    // get its 4-second answer and times out at 10 s.
    clock.advance(9999ms);
    EXPECT_FALSE(listing.isReady());
    clock.advance(1ms);
    ASSERT_TRUE(listing.isReady());
    // Answers at 4 s and 8 s; the third round has 2 s left, and nothing starts at 10 s.
    EXPECT_EQ(http.mostUnderWay, 6);
    // Rounds start at 0 s and 4 s with the full five seconds, since ten and six remain. At 8 s
    // only two remain, so that is the limit. That makes 18 requests, and the other 12 hosts are
    // never asked.
    std::vector<std::chrono::milliseconds> limits(12, 5s);
    limits.insert(limits.end(), 6, 2s);
    EXPECT_EQ(http.limits, limits);
    // Running out of time costs only favicons: all thirty tabs are still listed.
    EXPECT_EQ(run(std::move(listing)).tabs.size(), 30u);
}

TEST_F(BrowserTabServiceTest, SwitchingByPositionSucceedsOnlyOnSuccess) {
    chrome.setSwitchResult({"SUCCESS", std::nullopt});
    EXPECT_TRUE(run(service.switchToTabByIndex(3, 1, BrowserType::chrome)));
    // The window number comes first and the tab number second, as in the call.
    EXPECT_EQ(chrome.requests(), std::vector<std::string>{"activate 3 1"});
    EXPECT_TRUE(hasLine(log, QStringLiteral("Switching to Google Chrome window 3 tab 1")));

    // A browser that is not running, a failed switch and a script error all reach the caller as
    // the same tabNotFound. Only the script error's text is checked in the log.
    for (const BrowserScriptResult& outcome :
         std::vector<BrowserScriptResult>{{"NOT_RUNNING", std::nullopt},
                                          {"FAILED", std::nullopt},
                                          {"", "The browser did not answer within 2000 ms."}}) {
        safari.setSwitchResult(outcome);
        EXPECT_EQ(run(service.switchToTabByIndex(3, 1, BrowserType::safari)).error(),
                  BrowserError::tabNotFound("Tab at window 3, tab 1"));
    }
    EXPECT_TRUE(hasLine(log, QStringLiteral("Browser automation error: The browser did not answer within 2000 ms.")));
}

TEST_F(BrowserTabServiceTest, SwitchingByPatternTriesSafariThenChrome) {
    // The lines are those expected between the opening "Searching" line and, when nothing is
    // found, the closing "Tab not found" line.
    struct Case {
        BrowserScriptResult safari;
        BrowserScriptResult chrome;
        bool found;
        std::vector<QString> lines;
    };
    const BrowserScriptResult notRunning{"NOT_RUNNING", std::nullopt};
    // In the first case Safari succeeds, so Chrome is not tried and its prepared result leaves no
    // line. In the others any Safari result but SUCCESS, an error or an unknown word included,
    // moves on to Chrome.
    const std::vector<Case> cases = {
        {{"SUCCESS", std::nullopt}, notRunning, true, {"Safari result: SUCCESS", "Found tab in Firefox"}},
        {{"NOT_FOUND", std::nullopt},
         {"SUCCESS", std::nullopt},
         true,
         {"Safari result: NOT_FOUND", "Google Chrome result: SUCCESS", "Found tab in Chromium"}},
        {notRunning,
         {"NO_WINDOWS", std::nullopt},
         false,
         {"Safari result: NOT_RUNNING", "Google Chrome result: NO_WINDOWS"}},
        {{"", "Not authorized to send Apple events to Safari."},
         {"", "The browser did not answer within 2000 ms."},
         false,
         {"Safari automation error: Not authorized to send Apple events to Safari.",
          "Google Chrome automation error: The browser did not answer within 2000 ms."}},
        {{"WHAT", std::nullopt}, {"", "boom"}, false, {"Safari result: WHAT", "Google Chrome automation error: boom"}},
    };
    const std::string pattern = "https://GitHub.com/Corvane/\"Deck\"\\/";
    for (const Case& each : cases) {
        safari.setSwitchResult(each.safari);
        chrome.setSwitchResult(each.chrome);
        log.clear();
        const auto switched = run(service.switchToTab(pattern, URLMatchMode::startsWith));
        std::vector<QString> expected = {
            QStringLiteral("Searching for tab matching 'github.com/corvane/\"deck\"\\' with mode: startsWith")};
        expected.insert(expected.end(), each.lines.begin(), each.lines.end());
        if (each.found) {
            EXPECT_TRUE(switched) << each.lines.front().toStdString();
        } else {
            // The error and the last log line use the pattern as the caller wrote it, while the
            // search line above uses the normalized one.
            EXPECT_EQ(switched.error(), BrowserError::tabNotFound(pattern));
            expected.push_back(QString::fromStdString("Tab not found in Firefox or Chromium: " + pattern));
        }
        EXPECT_EQ(browserTabLines(log), expected);
    }
    // The normalized pattern reaches the browser as it is, quotes and backslashes included.
    EXPECT_EQ(safari.requests().front(), "match startsWith github.com/corvane/\"deck\"\\");
    // Five cases but four requests, since the first ended with Safari.
    EXPECT_EQ(chrome.requests().size(), 4u);
}

}  // namespace
}  // namespace corvane
