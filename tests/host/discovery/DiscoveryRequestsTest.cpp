/*
 * Exercises the requests that follow a discovery: further pages, children of an item, and actions.
 * Discovery fills two tables in the service, a routing table from group id to provider and a
 * paging table with the stored cursor, and later requests look up their group there. The tests
 * therefore discover first, then send requests, and check the answer together with what the
 * provider received. A provider sees its own group key and item id, while callers use ids with the
 * provider id in front. The last tests cover the worker thread that runs actions.
 */
#include "host/discovery/DiscoveryService.h"
#include "host/discovery/TestPaginationProvider.h"
#include "tests/host/discovery/DiscoveryTestSupport.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <atomic>
#include <future>
#include <memory>

namespace corvane {
namespace {

using namespace discovery_test;
using host_test::LogCapture;
using Strings = std::vector<std::string>;

// The provider id test-pagination joined by a hyphen with its group key items.
constexpr const char* itemsGroup = "test-pagination-items";

// The range excludes end: itemButtons(60, 75) gives the 15 ids from test-60 to test-74. Each id is
// "discovery-", the group id, a hyphen and the item id.
Strings itemButtons(std::int64_t first, std::int64_t end) {
    Strings ids;
    for (std::int64_t index = first; index < end; ++index) {
        ids.push_back("discovery-test-pagination-items-test-" + std::to_string(index));
    }
    return ids;
}

// Runs the task to its end and returns the result. Passing no button id aims the action at the
// group itself.
ActionResult runAction(DiscoveryService& service, std::string groupId, std::optional<std::string> buttonId,
                       std::string actionId) {
    return host_test::run(
        service.executeActionForItem(std::move(groupId), std::move(buttonId), std::move(actionId), std::nullopt));
}

// Both providers are registered with the service, but the configuration given to a discovery
// decides which of them takes part.
class DiscoveryRequestsTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    std::shared_ptr<TestPaginationProvider> pagination = std::make_shared<TestPaginationProvider>(clock);
    std::shared_ptr<StubProvider> stub = std::make_shared<StubProvider>("stub");
    DiscoveryService service{{pagination, stub}};
    LogCapture log;

    DiscoveredGroups discoverTestProvider() {
        return discoverAll(service, DiscoveryConfig{{entry("test-pagination", "home")}});
    }
};

TEST_F(DiscoveryRequestsTest, PagingAGroupToItsEndAndOnceMoreStartsAfterTheFirstPageAgain) {
    const auto groups = discoverTestProvider();
    const ButtonGroup& group = *groups.at("home").at(0).group();
    EXPECT_EQ(group.id, itemsGroup);
    EXPECT_EQ(group.label, "Test Items");
    EXPECT_EQ(group.hasMore, true);
    EXPECT_EQ(group.totalCount, 75);
    EXPECT_EQ(buttonIds(group.buttons), itemButtons(0, 20));
    EXPECT_EQ(group.buttons[0].prompt, "Test item test-0");
    EXPECT_EQ(group.buttons[0].icon, "number.circle");

    struct Step {
        Strings buttons;
        bool hasMore;
        std::optional<std::string> storedCursor;
    };
    // With 75 items and 20 to a page, the stored cursor is the index of the next item as text. The
    // third step starts at 60, gets the last 15 items and leaves no cursor behind.
    const Step steps[] = {
        {itemButtons(20, 40), true, "40"},
        {itemButtons(40, 60), true, "60"},
        {itemButtons(60, 75), false, std::nullopt},
        // Past the end: discovered again for a fresh cursor, so the items after the first page.
        {itemButtons(20, 40), true, "40"},
    };
    // The order of the steps matters, since each call continues from the cursor the call before it
    // stored.
    for (const Step& step : steps) {
        const auto page = fetchMore(service, itemsGroup);
        ASSERT_TRUE(page);
        EXPECT_EQ(buttonIds(page->buttons), step.buttons);
        EXPECT_EQ(page->hasMore, step.hasMore);
        EXPECT_EQ(page->totalCount, 75);
        EXPECT_EQ(service.paginationState().at(itemsGroup).cursor, step.storedCursor)
            << "the entry stays, without cursor after the last page";
    }
    const auto messages = log.messages("DiscoveryService");
    // 75 less 60 leaves 15 buttons on the last page. Both messages must appear exactly once, so
    // the fresh discovery happens on the fourth call and not earlier.
    EXPECT_TRUE(std::ranges::count(messages, "fetchMore for test-pagination-items: 15 buttons, hasMore=false") == 1);
    EXPECT_TRUE(std::ranges::count(messages, "Re-discover for test-pagination-items: obtained fresh cursor 20") == 1);
}

TEST_F(DiscoveryRequestsTest, NextPagesKeepTheOverridesResolvedAtDiscovery) {
    // The page lists its items, then the next cursor by group key, then the total by group key.
    stub->page = DiscoveryPage{{item("a", "g")}, {{"g", "c1"}}, {{"g", 9}}};
    stub->defaults["g"] = GroupDefaults{"G", "#000000", "default.icon", "default {{name}}", std::nullopt};
    // Answers cursor c1 with a following cursor c2, and any other cursor with none, so the page
    // fetched below still has more to come.
    stub->more = [](const std::string&, const std::string& cursor) {
        // Items of another group key on the page still belong to the paged group.
        return DiscoveryPage{
            {item("b", "elsewhere")},
            cursor == "c1" ? std::map<std::string, std::string>{{"g", "c2"}} : std::map<std::string, std::string>{},
            {}};
    };
    // Sets icon and prompt template alone, both of which differ from the provider's defaults, so
    // the result shows which source was used.
    GroupTypeConfig override;
    override.icon = "override.icon";
    override.promptTemplate = "override {{label}}";
    ProviderConfig config = entry("stub", "p", "mine");
    config.groups = std::map<std::string, GroupTypeConfig>{{"g", override}};
    discoverAll(service, DiscoveryConfig{{config}});

    const auto page = fetchMore(service, "mine-g");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->buttons.size(), 1u);
    // The item came back under the key elsewhere, but its id and groupId are built from the group
    // that was paged.
    EXPECT_EQ(page->buttons[0].id, "discovery-mine-g-b");
    EXPECT_EQ(page->buttons[0].groupId, "mine-g");
    EXPECT_EQ(page->buttons[0].icon, "override.icon");
    // The template's {{label}} is filled with the item's label, which is b here, giving "override
    // b".
    EXPECT_EQ(page->buttons[0].prompt, "override b");
    EXPECT_TRUE(page->hasMore);
    EXPECT_EQ(page->totalCount, std::nullopt) << "the page reported no total";
    ASSERT_EQ(stub->moreCalls.size(), 1u);
    // The provider receives its own key g, not the group id mine-g that the caller used.
    EXPECT_EQ(stub->moreCalls[0].groupKey, "g");
    EXPECT_EQ(stub->moreCalls[0].cursorOrItem, "c1");
    EXPECT_EQ(stub->moreCalls[0].limit, DiscoveryService::nextPageSize);
    EXPECT_EQ(DiscoveryService::nextPageSize, 20);

    // Children use the provider's own defaults, whatever the entry overrides.
    stub->children = [](const std::string& groupKey, const std::string&) {
        return DiscoveryPage{{item("c", groupKey)}};
    };
    const auto children = fetchChildren(service, "mine-g", "discovery-mine-g-a", std::nullopt, 20);
    ASSERT_TRUE(children);
    EXPECT_EQ(children->buttons.at(0).icon, "default.icon");
    EXPECT_EQ(children->buttons.at(0).prompt, "default c");
}

TEST_F(DiscoveryRequestsTest, AReDiscoveryWithoutCursorAnswersNothingMoreAndKeepsTheEntry) {
    stub->page = DiscoveryPage{{item("a", "g")}, {{"g", "c1"}}, {{"g", 1}}};
    stub->more = [](const std::string&, const std::string&) { return DiscoveryPage{{item("b", "g")}}; };
    discoverAll(service, DiscoveryConfig{{entry("stub", "p")}});
    // Uses up cursor c1. The page it brings names no further cursor, so the paging entry stays but
    // its cursor is empty.
    ASSERT_TRUE(fetchMore(service, "stub-g"));
    EXPECT_EQ(service.paginationState().at("stub-g").cursor, std::nullopt);

    // From now on a discovery reports no cursor for g and a total of 4 in place of 1.
    stub->page = DiscoveryPage{{item("a", "g")}, {}, {{"g", 4}}};
    log.clear();
    const auto page = fetchMore(service, "stub-g");
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->buttons.empty());
    EXPECT_FALSE(page->hasMore);
    EXPECT_EQ(page->totalCount, 4);
    // The one recorded call is the earlier one with c1. Without a fresh cursor the provider is not
    // asked for a page, and the total of 4 comes from the new discovery.
    EXPECT_EQ(stub->moreCalls.size(), 1u);
    EXPECT_TRUE(service.paginationState().contains("stub-g"));
    EXPECT_EQ(log.messages("DiscoveryService"),
              std::vector<QString>{"Re-discover for stub-g: provider has no more pages"});
}

TEST_F(DiscoveryRequestsTest, ChildrenTwoLevelsDeepAndNoDeeper) {
    discoverTestProvider();
    const auto children =
        fetchChildren(service, itemsGroup, "discovery-test-pagination-items-test-3", std::nullopt, 20);
    ASSERT_TRUE(children);
    EXPECT_EQ(buttonIds(children->buttons), (Strings{"discovery-test-pagination-items-test-3/details",
                                                     "discovery-test-pagination-items-test-3/history",
                                                     "discovery-test-pagination-items-test-3/related"}));
    EXPECT_EQ(children->buttons[0].groupId, itemsGroup);
    EXPECT_EQ(children->buttons[0].icon, "doc.text");
    EXPECT_EQ(children->buttons[0].prompt, "Test item test-3/details");
    EXPECT_EQ(children->buttons[0].hasChildren, true);
    EXPECT_FALSE(children->hasMore);
    EXPECT_EQ(children->cursor, std::nullopt);

    // Feeds the id of a child straight back in as the parent, which works because child ids have
    // the same form as those of top-level items.
    const auto leaves = fetchChildren(service, itemsGroup, children->buttons[1].id, std::nullopt, 20);
    ASSERT_TRUE(leaves);
    EXPECT_EQ(buttonIds(leaves->buttons), (Strings{"discovery-test-pagination-items-test-3/history/leaf-0",
                                                   "discovery-test-pagination-items-test-3/history/leaf-1",
                                                   "discovery-test-pagination-items-test-3/history/leaf-2"}));
    EXPECT_EQ(leaves->buttons[0].detailFields->size(), 4u);
    EXPECT_EQ(leaves->buttons[0].hasChildren, false);

    log.clear();
    // The depth in the log matches the number of path segments: test-3, history and leaf-0 make 3.
    // The item is still passed on to the provider, which logs the depth and returns an empty page.
    const auto deeper = fetchChildren(service, itemsGroup, leaves->buttons[0].id, std::nullopt, 20);
    ASSERT_TRUE(deeper) << "the group is routed; the provider answers with nothing";
    EXPECT_TRUE(deeper->buttons.empty());
    EXPECT_FALSE(deeper->hasMore);
    EXPECT_TRUE(log.contains("fetchChildren called at unexpected depth 3 for itemId: test-3/history/leaf-0"));
    EXPECT_TRUE(
        log.contains("fetchChildren for discovery-test-pagination-items-test-3/history/leaf-0 in "
                     "test-pagination-items: 0 children, hasMore=false"));
}

TEST_F(DiscoveryRequestsTest, ChildrenRequestsPassTheirArgumentsThrough) {
    stub->page = DiscoveryPage{{item("a", "g")}};
    stub->children = [](const std::string& groupKey, const std::string&) {
        // Offers cursors for two keys, but the answer may carry just the one for the requested
        // group's key g.
        return DiscoveryPage{{item("c", groupKey)}, {{"g", "next"}, {"other", "x"}}, {}};
    };
    discoverAll(service, DiscoveryConfig{{entry("stub", "p", "s")}});

    // Removing "discovery-s-g-" from the button id leaves a/b, slash included. Cursor and limit
    // arrive at the provider as they were given.
    const auto children = fetchChildren(service, "s-g", "discovery-s-g-a/b", "from-here", 7);
    ASSERT_TRUE(children);
    EXPECT_TRUE(children->hasMore) << "children cursors are keyed by the group key";
    EXPECT_EQ(children->cursor, "next");
    // A button id of another shape reaches the provider whole.
    fetchChildren(service, "s-g", "discovery-other-g-a", std::nullopt, 20);

    ASSERT_EQ(stub->childrenCalls.size(), 2u);
    EXPECT_EQ(stub->childrenCalls[0].groupKey, "g");
    EXPECT_EQ(stub->childrenCalls[0].cursorOrItem, "a/b");
    EXPECT_EQ(stub->childrenCalls[0].childCursor, "from-here");
    EXPECT_EQ(stub->childrenCalls[0].limit, 7);
    // This id does not start with the prefix of group s-g, so there is nothing to strip.
    EXPECT_EQ(stub->childrenCalls[1].cursorOrItem, "discovery-other-g-a");
    EXPECT_TRUE(service.paginationState().empty()) << "children store nothing";
}

TEST_F(DiscoveryRequestsTest, UnknownGroupsAreAnsweredWithNothing) {
    // Paging looks in the paging table, while children and actions look in the routing table,
    // which is why the first log line differs from the other two.
    EXPECT_EQ(fetchMore(service, "nope-g"), std::nullopt);
    EXPECT_EQ(fetchChildren(service, "nope-g", "b", std::nullopt, 20), std::nullopt);
    const ActionResult action = runAction(service, "nope-g", "b", "x");
    EXPECT_FALSE(action.success);
    EXPECT_EQ(action.message, "Unknown group");
    EXPECT_EQ(action.refresh, std::nullopt);
    EXPECT_EQ(log.messages("DiscoveryService"),
              (std::vector<QString>{"No pagination state for group nope-g", "No provider routing for group nope-g",
                                    "No provider routing for group nope-g"}));

    // A group without cursor has a route but no paging entry.
    stub->page = DiscoveryPage{{item("a", "g")}};
    discoverAll(service, DiscoveryConfig{{entry("stub", "p")}});
    EXPECT_EQ(fetchMore(service, "stub-g"), std::nullopt);
    EXPECT_TRUE(fetchChildren(service, "stub-g", "b", std::nullopt, 20));

    // After a discovery that no longer produces a group, its id is unknown.
    discoverTestProvider();
    // A full discovery replaces the routes instead of adding to them, so the route made by the
    // previous discovery is gone.
    EXPECT_EQ(runAction(service, "stub-g", std::nullopt, "x").message, "Unknown group");
}

TEST_F(DiscoveryRequestsTest, ProvidersWithTheInterfaceDefaultsOfferNothingFurther) {
    // The cursor c is needed to get past the paging lookup, so that the request reaches the
    // provider. The stub has no handlers set, so what comes back is the default behaviour.
    stub->page = DiscoveryPage{{item("a", "g")}, {{"g", "c"}}, {}};
    discoverAll(service, DiscoveryConfig{{entry("stub", "p")}});
    const auto more = fetchMore(service, "stub-g");
    ASSERT_TRUE(more);
    EXPECT_TRUE(more->buttons.empty());
    EXPECT_FALSE(more->hasMore);
    const auto children = fetchChildren(service, "stub-g", "discovery-stub-g-a", std::nullopt, 20);
    ASSERT_TRUE(children);
    EXPECT_TRUE(children->buttons.empty());
    EXPECT_FALSE(children->hasMore);
    // A missing action handler shows as an unsuccessful result with its own message, distinct from
    // the "Unknown group" answer for an id without a route.
    const ActionResult action = runAction(service, "stub-g", "discovery-stub-g-a", "x");
    EXPECT_FALSE(action.success);
    EXPECT_EQ(action.message, "Action not supported");
}

TEST_F(DiscoveryRequestsTest, ActionsOnAnItemAndOnTheGroup) {
    discoverTestProvider();
    const ActionResult onItem = runAction(service, itemsGroup, "discovery-test-pagination-items-test-3", "delete");
    EXPECT_TRUE(onItem.success);
    // The message names test-3, the item id left after the group prefix is removed from the button
    // id.
    EXPECT_EQ(onItem.message, "'delete' completed on test-3");
    EXPECT_EQ(onItem.refresh, RefreshScope::group);
    const ActionResult onGroup = runAction(service, itemsGroup, std::nullopt, "edit");
    EXPECT_EQ(onGroup.message, "'edit' completed on group");
    const auto messages = log.messages("DiscoveryService");
    // Takes the last two lines, as the discovery at the start may have logged before them.
    EXPECT_EQ(std::vector<QString>(messages.end() - 2, messages.end()),
              (std::vector<QString>{
                  "executeAction 'delete' on discovery-test-pagination-items-test-3 in test-pagination-items: "
                  "success=true",
                  "executeAction 'edit' on group in test-pagination-items: success=true"}));
}

TEST_F(DiscoveryRequestsTest, ActionsRunOnAWorkerWithTheirArgumentsAndAnswerOnTheMainThread) {
    stub->page = DiscoveryPage{{item("a", "g")}};
    // Written on the worker and read on the main thread, hence atomic.
    std::atomic<QThread*> workerThread = nullptr;
    stub->action = [&](const std::string& actionId, const std::string& groupKey,
                       const std::optional<std::string>& itemId, const std::optional<ActionContext>& context) {
        workerThread = QThread::currentThread();
        // The comparison is folded into the success flag, so the arguments are checked where they
        // arrive and the verdict is read on the main thread.
        const bool expected = actionId == "go" && groupKey == "g" && itemId == "a" && context &&
                              context->at("n") == ActionValue::integer(3);
        return ActionResult{expected, "ran", RefreshScope::item};
    };
    discoverAll(service, DiscoveryConfig{{entry("stub", "p")}});

    const ActionResult result = host_test::run(service.executeActionForItem(
        "stub-g", "discovery-stub-g-a", "go", ActionContext{{"n", ActionValue::integer(3)}}));
    EXPECT_TRUE(result.success) << "the provider got the action, group key, item id and context";
    EXPECT_EQ(result.refresh, RefreshScope::item);
    // Guards the next check: if the action had never run, the pointer would still be null and
    // would also differ from the main thread.
    EXPECT_NE(workerThread.load(), nullptr);
    EXPECT_NE(workerThread.load(), QCoreApplication::instance()->thread());
    EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
}

// The worker gets copies of the route and provider: a discovery rewriting the tables while
// the action is under way neither disturbs it nor races it. Nothing orders the worker's
// start against the rewrites, so a sanitizer build reports any read of the tables there.
TEST_F(DiscoveryRequestsTest, AnActionRunsWhileAFullDiscoveryRewritesTheTables) {
    stub->page = DiscoveryPage{{item("a", "g")}, {{"g", "c"}}, {}};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    stub->action = [&](const std::string& actionId, const std::string& groupKey,
                       const std::optional<std::string>& itemId, const std::optional<ActionContext>&) {
        // Holds the action inside the provider until the test releases it, so it cannot finish
        // while the discoveries below are running.
        released.wait();
        return ActionResult{true, actionId + " " + groupKey + " " + itemId.value_or("-"), std::nullopt};
    };
    discoverAll(service, DiscoveryConfig{{entry("stub", "p", "s")}});

    std::optional<ActionResult> result;
    // Named, so its captures outlive the suspended coroutine.
    auto awaitAction = [&]() -> QCoro::Task<void> {
        result = co_await service.executeActionForItem("s-g", "discovery-s-g-a", "go", std::nullopt);
    };
    // The coroutine starts at once and runs until it has to wait for the action, so the request is
    // already made when the loop begins.
    auto action = awaitAction();
    // Every round fills the tables under other ids and then empties them with an empty
    // configuration, which gives 100 rewrites during a single action.
    for (int round = 0; round < 50; ++round) {
        discoverAll(service, DiscoveryConfig{{entry("test-pagination", "home"), entry("stub", "p", "other")}});
        discoverAll(service, DiscoveryConfig{});
    }
    // The group is no longer routed when the action completes, so a lookup made at that point
    // would not find it.
    EXPECT_FALSE(service.providerRouting().contains("s-g"));
    EXPECT_FALSE(result) << "the action waits for its provider";
    // Must come before the wait below, because the provider cannot return until the promise is
    // set.
    release.set_value();
    ASSERT_TRUE(host_test::waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->success);
    // Action id, group key and item id are those resolved when the request was made, although the
    // route for s-g has since disappeared.
    EXPECT_EQ(result->message, "go g a");
}

}  // namespace
}  // namespace corvane
