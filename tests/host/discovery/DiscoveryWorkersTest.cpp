// The discovery service runs its providers off the main thread: one provider's calls one at a
// time, different providers side by side, and what a call finds is put in the tables only
// where nothing replaced them meanwhile.

#include "host/discovery/DiscoveryService.h"
#include "host/discovery/TestPaginationProvider.h"
#include "tests/host/discovery/DiscoveryTestSupport.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

namespace corvane {
namespace {

using namespace discovery_test;

// Holds the provider calls that pass through it until the test opens it.
class Gate {
public:
    // The count goes up before the wait, so a test that sees waiting() reach 1 knows a provider
    // call is inside. It never goes down again, so it counts arrivals, not the calls held at this
    // moment.
    void pass() {
        ++waiting_;
        opened_.wait();
    }
    // A promise can be fulfilled once only, so a second open() would throw. After it, the shared
    // future stays ready and later calls pass straight through.
    void open() { release_.set_value(); }
    int waiting() const { return waiting_; }

private:
    std::promise<void> release_;
    // Taken from release_, which therefore has to be declared before it.
    std::shared_future<void> opened_ = release_.get_future().share();
    std::atomic<int> waiting_{0};
};

class DiscoveryWorkersTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    std::shared_ptr<TestPaginationProvider> pagination = std::make_shared<TestPaginationProvider>(clock);
    std::shared_ptr<StubProvider> stub = std::make_shared<StubProvider>("stub");
    // Held by pointer so that a test can destroy the service before the fixture ends.
    std::unique_ptr<DiscoveryService> service =
        std::make_unique<DiscoveryService>(std::vector<std::shared_ptr<ToolProvider>>{pagination, stub});
    Gate gate;

    // The stub pages group "g": "c1" leads to item b and cursor "c2", every page request
    // waiting at the gate.
    void pageThroughTheGate() {
        stub->page = DiscoveryPage{{item("a", "g")}, {{"g", "c1"}}, {}};
        // Only page requests meet the gate. The discovery below does not, so it finishes while the
        // gate is still shut.
        stub->more = [this](const std::string&, const std::string& cursor) {
            gate.pass();
            // Any cursor but "c1" gets the last page: item c and no further cursor.
            return cursor == "c1" ? DiscoveryPage{{item("b", "g")}, {{"g", "c2"}}, {}}
                                  : DiscoveryPage{{item("c", "g")}};
        };
        discoverAll(*service, DiscoveryConfig{{entry("stub", "p")}});
    }
};

TEST_F(DiscoveryWorkersTest, ALaterDiscoveryReplacesOneStillRunningWhoseProviderGoesOnAlone) {
    // Only the entry with id "first" stops at the gate. The second entry would run through, so if
    // it is held up, it is by the first call and not by the gate.
    stub->discoverPage = [this](const ProviderConfig& config) {
        if (config.resolvedId() == "first") gate.pass();
        return DiscoveryPage{{item("a", "g")}};
    };
    // The outer optional tells whether the answer has come. The inner one is the answer, empty
    // when the discovery was superseded.
    std::optional<std::optional<DiscoveredGroups>> first;
    std::optional<std::optional<DiscoveredGroups>> second;
    host_test::keepResult(service->runDiscovery(DiscoveryConfig{{entry("stub", "p", "first")}}), first);
    // The first call must be inside the provider before the second discovery starts, or the test
    // would not show a running call being replaced.
    ASSERT_TRUE(host_test::waitUntil([&] { return gate.waiting() == 1; }));
    host_test::keepResult(service->runDiscovery(DiscoveryConfig{{entry("stub", "p", "second")}}), second);
    // The other provider is not held up by the stub's waiting call.
    EXPECT_FALSE(discoverAll(*service, DiscoveryConfig{{entry("test-pagination", "home")}}).empty());
    EXPECT_FALSE(second) << "the stub's second call waits for its first";

    gate.open();
    // Both late answers have to be in before the routing is read. Otherwise they could still
    // change it after the checks.
    ASSERT_TRUE(host_test::waitUntil([&] { return first && second; }));
    EXPECT_EQ(*first, std::nullopt) << "superseded";
    EXPECT_EQ(*second, std::nullopt) << "superseded by the test provider's discovery";
    EXPECT_TRUE(service->providerRouting().contains("test-pagination-items"));
    EXPECT_FALSE(service->providerRouting().contains("first-g"));
    EXPECT_FALSE(service->providerRouting().contains("second-g"));
}

TEST_F(DiscoveryWorkersTest, TwoRequestsForOneGroupAtOnceGetThePageAfterTheCursorTheyRead) {
    pageThroughTheGate();
    std::optional<std::optional<DiscoveryService::GroupItems>> first;
    std::optional<std::optional<DiscoveryService::GroupItems>> second;
    // Both requests are made while the table still holds "c1", so both ask for the page after it
    // and both get item b, not b and then c.
    host_test::keepResult(service->fetchMoreForGroup("stub-g"), first);
    host_test::keepResult(service->fetchMoreForGroup("stub-g"), second);
    ASSERT_TRUE(host_test::waitUntil([&] { return gate.waiting() == 1; }));
    gate.open();
    ASSERT_TRUE(host_test::waitUntil([&] { return first && second; }));
    ASSERT_TRUE(*first && *second);
    EXPECT_EQ(buttonIds((*first)->buttons), std::vector<std::string>{"discovery-stub-g-b"});
    EXPECT_EQ(buttonIds((*second)->buttons), std::vector<std::string>{"discovery-stub-g-b"});
    EXPECT_EQ(service->paginationState().at("stub-g").cursor, "c2") << "moved on once";
    // The gate is open by now, so this request does not wait. It reads "c2" and gets the last
    // page.
    EXPECT_EQ(buttonIds(fetchMore(*service, "stub-g")->buttons), std::vector<std::string>{"discovery-stub-g-c"});
}

TEST_F(DiscoveryWorkersTest, APageRequestLeavesATableADiscoveryReplacedMeanwhileAlone) {
    pageThroughTheGate();
    std::optional<std::optional<DiscoveryService::GroupItems>> page;
    host_test::keepResult(service->fetchMoreForGroup("stub-g"), page);
    ASSERT_TRUE(host_test::waitUntil([&] { return gate.waiting() == 1; }));
    // This finishes while the stub's page request is still held, and its tables take the place of
    // those the request started from.
    discoverAll(*service, DiscoveryConfig{{entry("test-pagination", "home")}});
    gate.open();
    ASSERT_TRUE(host_test::waitUntil([&] { return page.has_value(); }));
    ASSERT_TRUE(*page) << "the phone still gets its page";
    // The late page brought cursor "c2", which must not bring the replaced group back.
    EXPECT_FALSE(service->paginationState().contains("stub-g"));
    EXPECT_TRUE(service->paginationState().contains("test-pagination-items"));
}

TEST_F(DiscoveryWorkersTest, AnAnswerAfterTheServiceIsGoneChangesNothing) {
    pageThroughTheGate();
    std::optional<std::optional<DiscoveryService::GroupItems>> page;
    host_test::keepResult(service->fetchMoreForGroup("stub-g"), page);
    ASSERT_TRUE(host_test::waitUntil([&] { return gate.waiting() == 1; }));
    // The gate has to open before the reset. The reset waits for the stub's call, and this thread
    // is the one that would let it go.
    gate.open();
    service.reset();  // waits for the stub's call
    // The caller is still answered, with an empty result, so nobody waits forever on a service
    // that is gone.
    ASSERT_TRUE(host_test::waitUntil([&] { return page.has_value(); }));
    EXPECT_EQ(*page, std::nullopt);
}

}  // namespace
}  // namespace corvane
