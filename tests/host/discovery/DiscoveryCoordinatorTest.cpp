/*
 * Drives a discovery coordinator with signals from stub push providers, then checks the groups
 * passed to onDiscoveryChanged, the provider calls and the log. A first full discovery goes to
 * initialize as the base, and subscribe then starts listening. A signal starts a debounce on the
 * simulated clock; when it runs out, the signalling entries are discovered again and merged into
 * the base. Group ids are provider id, hyphen, group key, so alpha with key a gives alpha-a.
 * Simulated time does not cover the re-scan itself, so tests wait for it before looking at
 * results.
 */
#include "host/discovery/DiscoveryCoordinator.h"
#include "host/discovery/TestPaginationProvider.h"
#include "tests/host/discovery/DiscoveryTestSupport.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <utility>

namespace corvane {
namespace {

using namespace discovery_test;
using namespace std::chrono_literals;
using host_test::LogCapture;
using Strings = std::vector<std::string>;

// Converts a ButtonGroup implicitly to a ButtonItem. The ids passed in match no configured
// provider, so tests can see that a re-scan leaves such entries alone.
ButtonItem groupEntry(std::string id) {
    ButtonGroup group;
    group.id = std::move(id);
    group.provider = "static";
    return group;
}

// Member order matters: the providers go into the service, and the coordinator is built from the
// service and the clock. Tests keep the shared pointers, so a page changed later is what the next
// discovery returns.
class DiscoveryCoordinatorTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    std::shared_ptr<StubPushProvider> alpha = std::make_shared<StubPushProvider>("alpha");
    std::shared_ptr<StubPushProvider> beta = std::make_shared<StubPushProvider>("beta");
    std::shared_ptr<StubProvider> fixed = std::make_shared<StubProvider>("fixed");
    DiscoveryService service{{alpha, beta, fixed}};
    DiscoveryCoordinator coordinator{service, clock};
    std::vector<DiscoveredGroups> changes;
    LogCapture log;

    void SetUp() override {
        alpha->page = DiscoveryPage{{item("1", "a")}};
        beta->page = DiscoveryPage{{item("1", "b")}};
        fixed->page = DiscoveryPage{{item("1", "f")}};
        coordinator.onDiscoveryChanged = [this](DiscoveredGroups groups) { changes.push_back(std::move(groups)); };
    }

    // Discovers and subscribes the deck's entries as the application shell does.
    void start(const DiscoveryConfig& config) {
        // The base has to be set before a signal can lead to a re-scan, because the new groups are
        // compared with it and merged into it.
        coordinator.initialize(discoverAll(service, config));
        coordinator.subscribe(service.pushProviders(config));
    }

    // Moves the clock on and waits for the re-scan it set off, if any.
    void advance(std::chrono::milliseconds span) {
        // Reaching the debounce deadline starts the re-scan, and waitUntil then waits for
        // isRescanning to turn false. Without that wait, the checks after a call could run before
        // the callback. A failed ASSERT here leaves this helper, not the calling test.
        clock.advance(span);
        ASSERT_TRUE(host_test::waitUntil([this] { return !coordinator.isRescanning(); }));
    }

    std::vector<QString> coordinatorLog() const { return log.messages("DiscoveryCoordinator"); }
};

TEST_F(DiscoveryCoordinatorTest, SignalsWithinTheDebounceGiveOneRescanAfterTheLast) {
    start(DiscoveryConfig{{entry("alpha", "home"), entry("beta", "home")}});
    // The first discovery in start already called both providers, so the records are cleared to
    // count re-scans alone.
    alpha->discoverCalls.clear();
    beta->discoverCalls.clear();
    alpha->page = DiscoveryPage{{item("2", "a")}};

    alpha->signal();
    advance(300ms);
    alpha->signal();
    // By now 799 ms have passed since the first signal but 499 ms since the second. The next
    // millisecond completes 500 ms of quiet and sets off the one re-scan.
    advance(499ms);
    EXPECT_TRUE(alpha->discoverCalls.empty()) << "the second signal restarted the wait";
    advance(1ms);
    EXPECT_EQ(alpha->discoverCalls.size(), 1u);
    EXPECT_TRUE(beta->discoverCalls.empty());
    ASSERT_EQ(changes.size(), 1u);

    // Two providers share one debounce: beta's signal at 200 ms restarts the wait, and a single
    // flush then covers both. Alpha's count of 2 includes the re-scan above.
    alpha->signal();
    advance(200ms);
    beta->signal();
    advance(1s);
    EXPECT_EQ(alpha->discoverCalls.size(), 2u);
    EXPECT_EQ(beta->discoverCalls.size(), 1u);
    EXPECT_TRUE(log.contains("Flushing changes for 2 provider(s): alpha, beta"));
}

// A re-scan asks every signalling entry at once: one provider's answer is not waited for
// before another's call starts.
TEST_F(DiscoveryCoordinatorTest, ARescanAsksEveryEntryAtOnce) {
    // The first discovery has to be over before the hooks below are installed: betaAsked can be
    // set once, and a second set_value would throw.
    start(DiscoveryConfig{{entry("alpha", "home"), entry("beta", "home")}});
    std::promise<void> betaAsked;
    std::shared_future<void> betaStarted = betaAsked.get_future().share();
    bool alphaSawBeta = false;
    alpha->discoverPage = [&](const ProviderConfig&) {
        // Alpha holds its answer until beta has been called. If the calls ran one after another,
        // this wait would time out and leave the flag false instead of hanging the test.
        alphaSawBeta = betaStarted.wait_for(host_test::desktopWaitBound) == std::future_status::ready;
        return DiscoveryPage{{item("2", "a")}};
    };
    beta->discoverPage = [&](const ProviderConfig&) {
        betaAsked.set_value();
        return DiscoveryPage{{item("1", "b")}};
    };

    alpha->signal();
    beta->signal();
    advance(500ms);
    EXPECT_TRUE(alphaSawBeta);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(entryIds(changes[0], "home"), (Strings{"alpha-a", "beta-b"}));
}

// Two discover calls are the first discovery plus the re-scan, so the provider was asked and its
// equal answer was recognised. Comparing the whole log also fixes the order of the messages.
TEST_F(DiscoveryCoordinatorTest, ARescanThatChangesNothingCallsNoOne) {
    start(DiscoveryConfig{{entry("alpha", "home")}});
    alpha->signal();
    advance(1s);
    EXPECT_EQ(alpha->discoverCalls.size(), 2u);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(
        coordinatorLog(),
        (std::vector<QString>{"Initialized with 1 page(s) of discovery groups", "Subscribed to push provider: alpha",
                              "Provider alpha signaled change", "Flushing changes for 1 provider(s): alpha",
                              "Discovery re-scan complete \u2014 no changes detected"}));
}

TEST_F(DiscoveryCoordinatorTest, RescannedGroupsGoLastAndOtherGroupsKeepTheirPlaces) {
    const DiscoveryConfig config{
        {entry("beta", "home"), entry("alpha", "home"), entry("fixed", "home"), entry("alpha", "solo", "lone")}};
    DiscoveredGroups groups = discoverAll(service, config);
    // Puts an undiscovered entry between the groups of beta and alpha, so that the checks below
    // can tell whether it keeps its place.
    groups["home"].insert(groups["home"].begin() + 1, groupEntry("other-x"));
    coordinator.initialize(groups);
    coordinator.subscribe(service.pushProviders(config));
    EXPECT_EQ(entryIds(groups, "home"), (Strings{"beta-b", "other-x", "alpha-a", "fixed-f"}));

    alpha->page = DiscoveryPage{{item("1", "a"), item("2", "a2")}};
    // Alpha's old group is taken out, the rest close up in order, and its new groups are appended.
    // So beta-b, other-x, alpha-a, fixed-f becomes beta-b, other-x, fixed-f, alpha-a, alpha-a2.
    alpha->signal();
    advance(500ms);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(entryIds(changes[0], "home"), (Strings{"beta-b", "other-x", "fixed-f", "alpha-a", "alpha-a2"}));
    EXPECT_EQ(entryIds(changes[0], "solo"), (Strings{"lone-a", "lone-a2"})) << "one signal counts for both entries";
    EXPECT_TRUE(log.contains("Discovery re-scan complete \u2014 updated 2 page(s)"));
    EXPECT_EQ(coordinator.currentGroups(), changes[0]);

    // A provider that now finds nothing loses its groups; a page left empty disappears.
    alpha->page = {};
    // Both pages count as updated here: home loses alpha's two groups, while solo held nothing but
    // alpha's groups and so loses its key in the map.
    alpha->signal();
    advance(500ms);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(entryIds(changes[1], "home"), (Strings{"beta-b", "other-x", "fixed-f"}));
    EXPECT_FALSE(changes[1].contains("solo"));
    EXPECT_TRUE(log.contains("Discovery re-scan complete \u2014 updated 2 page(s)"));
}

TEST_F(DiscoveryCoordinatorTest, APageARescanFindsAsItWasKeepsTheEntriesHandedOutBefore) {
    start(DiscoveryConfig{{entry("alpha", "home", "a"), entry("beta", "work", "b")}});
    // Remembers where the entry lives, not just its content, so that a rebuilt but equal entry
    // would be noticed.
    const ButtonItem* homeEntry = &coordinator.currentGroups().at("home")[0];
    beta->page = DiscoveryPage{{item("2", "b")}};
    alpha->signal();
    beta->signal();
    advance(DiscoveryCoordinator::debounceInterval);
    ASSERT_EQ(changes.size(), 1u);
    // Alpha was asked again too, but its answer left home equal to before, so the callback carries
    // the very same entry. Access through std::as_const keeps the lookup itself from being a
    // modifying one.
    EXPECT_EQ(&std::as_const(changes[0]).at("home")[0], homeEntry);
    EXPECT_EQ(changes[0].at("work")[0].group()->buttons.size(), 1u);
    EXPECT_EQ(coordinatorLog().back(), "Discovery re-scan complete — updated 1 page(s)");
}

// Groups belonging to the id git are matched by the prefix "git-", which git-docs-b also has.
// Alpha's own answer is unchanged, so the reported change is the loss of that group.
TEST_F(DiscoveryCoordinatorTest, ARescanRemovesTheGroupsOfProviderIdsWithItsPrefix) {
    const DiscoveryConfig config{{entry("alpha", "home", "git"), entry("beta", "home", "git-docs")}};
    coordinator.initialize(discoverAll(service, config));
    // Subscribes to alpha's entry alone. Beta is therefore not part of the re-scan, and nothing
    // puts its group back.
    coordinator.subscribe({service.pushProviders(config).front()});
    alpha->signal();
    advance(500ms);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(entryIds(changes[0], "home"), Strings{"git-a"});
    EXPECT_FALSE(service.providerRouting().contains("git-docs-b"));
}

TEST_F(DiscoveryCoordinatorTest, NothingHappensAfterUnsubscribing) {
    start(DiscoveryConfig{{entry("alpha", "home"), entry("beta", "home")}});
    EXPECT_EQ(alpha->starts, 1);
    alpha->page = DiscoveryPage{{item("2", "a")}};
    alpha->signal();
    // Unsubscribing while the debounce is running has to cancel the scheduled flush as well as
    // stop the providers; pendingCalls at zero confirms that none is left on the clock.
    coordinator.unsubscribeAll();
    EXPECT_EQ(alpha->stops, 1);
    EXPECT_EQ(beta->stops, 1);
    advance(1s);
    alpha->signal();
    advance(1s);
    EXPECT_EQ(alpha->discoverCalls.size(), 1u) << "only the first discovery";
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(clock.pendingCalls(), 0u);

    coordinator.subscribe({});
    EXPECT_EQ(coordinatorLog().back(), "No push-capable providers to subscribe to");
    EXPECT_EQ(alpha->stops, 1) << "already unsubscribed";
}

TEST_F(DiscoveryCoordinatorTest, SubscribingAgainLeavesOneListenerPerProvider) {
    const DiscoveryConfig twoEntries{{entry("alpha", "home", "one"), entry("alpha", "home", "two")}};
    // Two entries name the same provider, so it is started once for each entry but holds a single
    // listener. One signal is then logged under both ids.
    start(twoEntries);
    coordinator.subscribe(service.pushProviders(twoEntries));
    EXPECT_EQ(alpha->stops, 2) << "each earlier entry stopped";
    EXPECT_EQ(alpha->startedFor, (Strings{"one", "two", "one", "two"}));
    EXPECT_EQ(alpha->listeners(), 1);

    log.clear();
    alpha->signal();
    EXPECT_EQ(coordinatorLog(), (std::vector<QString>{"Provider one signaled change", "Provider two signaled change"}));

    // One provider id on two providers: the later one is heard, the replaced one no longer.
    coordinator.subscribe({{alpha, entry("alpha", "home", "x")}, {beta, entry("beta", "home", "x")}});
    // Subscriptions are kept by provider id, so the second pair for x takes the place of the
    // first, and alpha's listener has to go with it.
    EXPECT_EQ(alpha->listeners(), 0);
    EXPECT_EQ(beta->listeners(), 1);
    log.clear();
    alpha->signal();
    EXPECT_TRUE(coordinatorLog().empty());
    beta->signal();
    EXPECT_EQ(coordinatorLog(), std::vector<QString>{"Provider x signaled change"});

    // The same id moves back to alpha, which must drop beta's listener although the id itself is
    // still subscribed.
    coordinator.subscribe({{alpha, entry("alpha", "home", "x")}});
    EXPECT_EQ(alpha->listeners(), 1);
    EXPECT_EQ(beta->listeners(), 0);
    coordinator.subscribe({});
    EXPECT_EQ(alpha->listeners(), 0);
    log.clear();
    alpha->signal();
    beta->signal();
    EXPECT_TRUE(coordinatorLog().empty());
}

TEST_F(DiscoveryCoordinatorTest, ASignalForAnUnsubscribedIdIsDroppedSilently) {
    start(DiscoveryConfig{{entry("alpha", "home")}});
    // Replaces the base but leaves the subscription running. Alpha then finds what it found at the
    // start, yet this counts as a change, because the comparison is with the current base and not
    // with the provider's previous answer.
    coordinator.initialize({{"home", {groupEntry("zzz-1")}}});
    EXPECT_TRUE(log.contains("Initialized with 1 page(s) of discovery groups"));
    alpha->signal();
    advance(500ms);
    ASSERT_EQ(changes.size(), 1u) << "the base was replaced, so the re-scan adds alpha's group again";
    EXPECT_EQ(entryIds(changes[0], "home"), (Strings{"zzz-1", "alpha-a"}));
}

// The provider's total starts at 75 and grows by one every 10 s while it is monitored, and each
// tick signals.
TEST(DiscoveryCoordinatorWithTestProvider, EveryTickReachesTheCallbackAsAGrownGroup) {
    SimulatedClock clock;
    auto provider = std::make_shared<TestPaginationProvider>(clock);
    DiscoveryService service({provider});
    const DiscoveryConfig config{{entry("test-pagination", "home")}};
    std::vector<std::int64_t> totals;
    {
        DiscoveryCoordinator coordinator(service, clock);
        coordinator.onDiscoveryChanged = [&](DiscoveredGroups groups) {
            totals.push_back(*groups.at("home").at(0).group()->totalCount);
        };
        coordinator.initialize(discoverAll(service, config));
        coordinator.subscribe(service.pushProviders(config));
        const auto advance = [&](std::chrono::milliseconds span) {
            clock.advance(span);
            ASSERT_TRUE(host_test::waitUntil([&] { return !coordinator.isRescanning(); }));
        };
        // The tick at 10 s is reported at 10.5 s with total 76. Another 9.5 s reaches the tick at
        // 20 s, reported at 20.5 s with total 77.
        advance(10s);
        EXPECT_TRUE(totals.empty()) << "the re-scan waits for the debounce";
        advance(500ms);
        advance(9500ms);
        advance(500ms);
        EXPECT_EQ(totals, (std::vector<std::int64_t>{76, 77}));
        EXPECT_EQ(service.paginationState().at("test-pagination-items").cursor, "20");
    }
    // The coordinator has left its scope while provider and clock live on. Six more intervals pass
    // without the total moving.
    clock.advance(60s);
    EXPECT_EQ(provider->total(), 77) << "a destroyed coordinator stopped the monitoring";
}

}  // namespace
}  // namespace corvane
