/*
 * Tests a provider that serves synthetic numbered items in pages: the first page, the pages that
 * follow a cursor, children two levels down, actions, and a total that grows while monitoring
 * runs. The fixture builds the provider on a simulated clock, so time passes when a test advances
 * the clock and ticks can be counted exactly. Pages are compared by reducing them to item names
 * and the cursor of the "items" group, with half-open ranges as the expected names. Several log
 * lines are compared word for word, so rewording a message in the provider breaks tests here.
 */
#include "host/discovery/TestPaginationProvider.h"
#include "tests/host/discovery/DiscoveryTestSupport.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>

#include <limits>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using host_test::LogCapture;
using Strings = std::vector<std::string>;

// Keeps the page's order, so a comparison with the result checks order as well as content.
Strings names(const DiscoveryPage& page) {
    Strings result;
    for (const DiscoveredItem& item : page.items) result.push_back(item.name);
    return result;
}

// `end` is left out: range(20, 22) gives test-20 and test-21, and equal ends give an empty list.
Strings range(std::int64_t first, std::int64_t end) {
    Strings result;
    for (std::int64_t index = first; index < end; ++index) result.push_back("test-" + std::to_string(index));
    return result;
}

// Looks under the key "items" alone and gives nullopt when it is absent, which is how a last page
// shows that nothing follows.
std::optional<std::string> cursorOf(const DiscoveryPage& page) {
    auto found = page.cursors.find("items");
    return found == page.cursors.end() ? std::nullopt : std::optional(found->second);
}

class TestPaginationProviderTest : public ::testing::Test {
protected:
    // The provider is built on this clock, so the clock must stay declared before it: members are
    // made in this order and destroyed in reverse.
    SimulatedClock clock;
    TestPaginationProvider provider{clock};
    ProviderConfig config = discovery_test::entry("test-pagination");
    LogCapture log;
};

TEST_F(TestPaginationProviderTest, FirstPageHoldsTwentyNumberedItems) {
    const DiscoveryPage page = provider.discover(config);
    EXPECT_EQ(names(page), range(0, 20));
    // The cursor is the offset of the next item in decimal: 20 items from offset 0 lead to "20".
    EXPECT_EQ(cursorOf(page), "20");
    EXPECT_EQ(page.totalCounts, (std::map<std::string, std::int64_t>{{"items", 75}}));

    const DiscoveredItem& first = page.items.front();
    EXPECT_EQ(first.groupKey, "items");
    // Labels and descriptions count from 1, while the name and the "index" metadata count from 0,
    // so test-0 is shown as "Test Item 1" and test-19 as "Test Item 20".
    EXPECT_EQ(first.displayLabel, "Test Item 1");
    EXPECT_EQ(first.description, "Synthetic test item 1 of 75");
    EXPECT_EQ(first.metadata, (std::map<std::string, std::string>{{"index", "0"}}));
    EXPECT_EQ(first.hasChildren, true);
    EXPECT_EQ(first.icon, std::nullopt);
    EXPECT_EQ(first.promptOverride, std::nullopt);
    ASSERT_TRUE(first.actions);
    EXPECT_EQ(*first.actions, (std::vector<ProviderAction>{{"edit", "Edit", "pencil", false, std::nullopt},
                                                           {"delete", "Delete", "trash", true, std::nullopt}}));
    EXPECT_EQ(page.items.back().displayLabel, "Test Item 20");
    // Comparing the whole list also shows that the call logged nothing more under this category.
    EXPECT_EQ(log.messages("TestPaginationProvider"),
              std::vector<QString>{"discover: returning 20 of 75 items (offset=0)"});

    EXPECT_EQ(provider.groupDefaults().at("items").promptTemplate, "Test item {{name}}");
    EXPECT_EQ(provider.defaultGroupOrder(), Strings{"items"});
}

TEST_F(TestPaginationProviderTest, FurtherPagesFollowTheDecimalOffsetCursor) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::string groupKey;
        std::string cursor;
        std::int64_t limit;
        Strings items;
        // With nullopt the page must carry no cursor for the group.
        std::optional<std::string> next;
        // False where the answer must lack even the total: a cursor that is no valid offset, or a
        // group other than "items". An offset past the end still gets the total.
        bool total;
    };
    // The next cursor is offset plus limit while that stays below 75: 20 + 20 gives "40", but 60 +
    // 20 passes the end, so 15 items come and no cursor. Offsets below zero are not clamped: -2
    // with limit 3 gives -2, -1 and 0, then "1". A negative limit acts as 0, so the cursor stays
    // where it was. One leading sign is accepted; spaces, hex and values one beyond the 64-bit
    // ends are not.
    const Case cases[] = {
        {"items", "20", 20, range(20, 40), "40", true},
        {"items", "60", 20, range(60, 75), std::nullopt, true},
        {"items", "74", 20, range(74, 75), std::nullopt, true},
        {"items", "75", 20, {}, std::nullopt, true},
        {"items", "80", 20, {}, std::nullopt, true},
        {"items", "+10", 2, range(10, 12), "12", true},
        {"items", "-2", 3, {"test--2", "test--1", "test-0"}, "1", true},
        {"items", "0", -5, {}, "0", true},
        {"items", "0", max, range(0, 75), std::nullopt, true},
        // The 64-bit ends: no arithmetic may overflow.
        {"items", std::to_string(max), max, {}, std::nullopt, true},
        {"items",
         std::to_string(min),
         2,
         {"test-" + std::to_string(min), "test-" + std::to_string(min + 1)},
         std::to_string(min + 2),
         true},
        {"items", std::to_string(min), 0, {}, std::to_string(min), true},
        {"items", "9223372036854775808", 20, {}, std::nullopt, false},
        {"items", "-9223372036854775809", 20, {}, std::nullopt, false},
        {"items", "abc", 20, {}, std::nullopt, false},
        {"items", "", 20, {}, std::nullopt, false},
        {"items", "+", 20, {}, std::nullopt, false},
        {"items", "+-5", 20, {}, std::nullopt, false},
        {"items", " 5", 20, {}, std::nullopt, false},
        {"items", "5 ", 20, {}, std::nullopt, false},
        {"items", "0x10", 20, {}, std::nullopt, false},
        {"other", "20", 20, {}, std::nullopt, false},
    };
    for (const Case& testCase : cases) {
        // The rows share the same assertions, so the trace is what tells which row failed.
        SCOPED_TRACE(testCase.groupKey + " from \"" + testCase.cursor + "\" limit " + std::to_string(testCase.limit));
        const DiscoveryPage page = provider.fetchMore(config, testCase.groupKey, testCase.cursor, testCase.limit);
        EXPECT_EQ(names(page), testCase.items);
        EXPECT_EQ(cursorOf(page), testCase.next);
        const auto expectedTotals =
            testCase.total ? std::map<std::string, std::int64_t>{{"items", 75}} : std::map<std::string, std::int64_t>{};
        EXPECT_EQ(page.totalCounts, expectedTotals);
    }
    // Drops the lines logged by the table's calls, so that the comparison below sees a single
    // call: 75 - 60 = 15 items.
    log.clear();
    provider.fetchMore(config, "items", "60", 20);
    EXPECT_EQ(log.messages("TestPaginationProvider"),
              std::vector<QString>{"fetchMore: offset=60 returning 15 items, hasMore=false"});
}

TEST_F(TestPaginationProviderTest, MonitoringGrowsTheGroupEveryTenSecondsAndSignalsAfterEachIncrement) {
    std::vector<std::int64_t> totalsSeen;
    // Reads the total inside the signal. If the provider signalled before counting up, the first
    // value recorded would be 75 instead of 76.
    QObject::connect(&provider, &PushToolProvider::changed, [&] { totalsSeen.push_back(provider.total()); });

    clock.advance(30s);
    EXPECT_TRUE(totalsSeen.empty()) << "nothing grows before monitoring starts";

    provider.startMonitoring(config);
    // One millisecond short of the first tick.
    clock.advance(9999ms);
    EXPECT_TRUE(totalsSeen.empty());
    // Completes the first ten seconds, giving 76. The 20 seconds after it must run as two separate
    // ticks, 77 and 78, and not as one jump.
    clock.advance(1ms);
    clock.advance(20s);
    EXPECT_EQ(totalsSeen, (std::vector<std::int64_t>{76, 77, 78})) << "each signal sees its own increment";

    const DiscoveryPage first = provider.discover(config);
    EXPECT_EQ(first.items.front().description, "Synthetic test item 1 of 78");
    EXPECT_EQ(first.totalCounts.at("items"), 78);
    // The grown total moves the end of the list: offset 60 now gives 18 items, and 60 + 20 = 80 is
    // still past 78, so no cursor follows.
    const DiscoveryPage last = provider.fetchMore(config, "items", "60", 20);
    EXPECT_EQ(names(last), range(60, 78));
    EXPECT_EQ(cursorOf(last), std::nullopt);

    // A minute without monitoring would add six items if the timer were still running.
    provider.stopMonitoring();
    clock.advance(60s);
    EXPECT_EQ(provider.total(), 78);
    provider.startMonitoring(config);
    clock.advance(10s);
    EXPECT_EQ(provider.total(), 79) << "the count survives a restart";

    // Starting again while running replaces the timer: still one tick per interval.
    provider.startMonitoring(config);
    // A second timer left over from the earlier start would bring the total to 81 here.
    clock.advance(10s);
    EXPECT_EQ(provider.total(), 80);
    EXPECT_TRUE(log.contains("Starting push monitoring (10s interval)"));
    EXPECT_TRUE(log.contains("Stopped push monitoring"));
}

TEST_F(TestPaginationProviderTest, AListenerThatStopsMonitoringOnASignalEndsTheGrowth) {
    // Stops the provider from inside its own signal, so the provider must not schedule another
    // tick once the signal returns.
    QObject::connect(&provider, &PushToolProvider::changed, [&] { provider.stopMonitoring(); });
    provider.startMonitoring(config);
    clock.advance(60s);
    // The first tick makes 76 and the listener ends it there; the other 50 seconds add nothing.
    EXPECT_EQ(provider.total(), 76);
    // The stopped timer must also leave no call behind on the clock.
    EXPECT_EQ(clock.pendingCalls(), 0u);
}

TEST_F(TestPaginationProviderTest, ChildrenGoTwoLevelsDeep) {
    // Children are not paged: the cursor text is ignored, and three children come back although
    // the limit is 1. The group key is copied from the call, even one that fetchMore would answer
    // with an empty page.
    const DiscoveryPage children = provider.fetchChildren(config, "grp", "test-4", "ignored", 1);
    EXPECT_EQ(names(children), (Strings{"test-4/details", "test-4/history", "test-4/related"}));
    EXPECT_TRUE(children.cursors.empty());
    EXPECT_TRUE(children.totalCounts.empty());
    const DiscoveredItem& details = children.items[0];
    EXPECT_EQ(details.groupKey, "grp");
    EXPECT_EQ(details.displayLabel, "Details");
    EXPECT_EQ(details.description, "Details for test-4");
    EXPECT_EQ(details.icon, "doc.text");
    EXPECT_EQ(children.items[1].icon, "clock");
    EXPECT_EQ(children.items[2].icon, "link");
    EXPECT_EQ(details.hasChildren, true);
    EXPECT_EQ(details.actions, (std::vector<ProviderAction>{{"archive", "Archive", "archivebox", false, true}}));

    // The number of "/"-separated parts in the id decides the level: one part gives the three
    // categories, two parts give leaves.
    const DiscoveryPage leaves = provider.fetchChildren(config, "items", "test-4/history", std::nullopt, 20);
    EXPECT_EQ(names(leaves), (Strings{"test-4/history/leaf-0", "test-4/history/leaf-1", "test-4/history/leaf-2"}));
    const DiscoveredItem& leaf = leaves.items[0];
    // The label's first word comes from the id's last part, capitalised. Leaf names count from 0
    // and leaf labels from 1.
    EXPECT_EQ(leaf.displayLabel, "History Leaf 1");
    EXPECT_EQ(leaves.items[2].displayLabel, "History Leaf 3");
    EXPECT_EQ(leaf.description, "Leaf item 1 under test-4/history");
    EXPECT_EQ(leaf.icon, "doc");
    EXPECT_EQ(leaf.hasChildren, false);
    EXPECT_EQ(leaf.actions, (std::vector<ProviderAction>{{"star", "Star", "star", false, std::nullopt},
                                                         {"delete", "Delete", "trash", true, std::nullopt}}));
    EXPECT_EQ(leaf.detailFields,
              (std::vector<DetailField>{{"type", "Type", "History", "tag", std::nullopt},
                                        {"status", "Status", "Active", "circle.fill", std::nullopt},
                                        {"created", "Created", "2026-03-01", "calendar", std::nullopt},
                                        {"id", "ID", "test-4/history/leaf-0", "number", std::nullopt}}));
    // The status depends on the leaf's position: leaf-0 is Active, the other two are Archived.
    EXPECT_EQ(leaves.items[1].detailFields->at(1).value, "Archived");
    EXPECT_EQ(leaves.items[2].detailFields->at(1).value, "Archived");

    // Any category text gives leaves; its words are capitalised.
    const DiscoveryPage odd = provider.fetchChildren(config, "items", "x/mIXed caSE", std::nullopt, 20);
    EXPECT_EQ(odd.items.at(0).displayLabel, "Mixed Case Leaf 1");
    EXPECT_EQ(odd.items.at(0).detailFields->at(0).value, "Mixed Case");

    // Empty parts count: "/" is a child of the item "", with leaves.
    EXPECT_EQ(names(provider.fetchChildren(config, "items", "/", std::nullopt, 20)),
              (Strings{"//leaf-0", "//leaf-1", "//leaf-2"}));
    // All three have three parts, since empty ones count: "a//b" is a, empty, b, and "//" is three
    // empty parts. Each gives an empty page and one critical log line.
    for (const char* deeper : {"test-4/history/leaf-0", "a//b", "//"}) {
        log.clear();
        EXPECT_TRUE(provider.fetchChildren(config, "items", deeper, std::nullopt, 20).items.empty()) << deeper;
        // Ends the test here if nothing was logged, as the next line indexes the list.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].type, QtCriticalMsg);
    }
    log.clear();
    provider.fetchChildren(config, "items", "test-4/history/leaf-0", std::nullopt, 20);
    EXPECT_EQ(log.messages("TestPaginationProvider"),
              std::vector<QString>{"fetchChildren called at unexpected depth 3 for itemId: test-4/history/leaf-0"});
}

TEST_F(TestPaginationProviderTest, ActionsAlwaysSucceedAndChangeNothing) {
    const ActionResult onItem = provider.execute("delete", "items", "test-3", std::nullopt);
    EXPECT_TRUE(onItem.success);
    EXPECT_EQ(onItem.message, "'delete' completed on test-3");
    // A group refresh is asked for although the action changed nothing.
    EXPECT_EQ(onItem.refresh, RefreshScope::group);
    // Without an item id, both the message and the log say "group" in its place.
    const ActionResult onGroup = provider.execute("edit", "items", std::nullopt, ActionContext{});
    EXPECT_EQ(onGroup.message, "'edit' completed on group");
    EXPECT_EQ(log.messages("TestPaginationProvider"), (std::vector<QString>{"Test action 'delete' on test-3 in items",
                                                                            "Test action 'edit' on group in items"}));
    EXPECT_EQ(names(provider.discover(config)), range(0, 20)) << "delete deleted nothing";
}

}  // namespace
}  // namespace corvane
