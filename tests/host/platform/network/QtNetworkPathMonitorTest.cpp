#include "host/platform/network/QtNetworkPathMonitor.h"
#include "tests/host/support/EventLoop.h"

#include <gtest/gtest.h>
#include <QtNetwork/QNetworkInformation>

namespace corvane {
namespace {

// The first report of a new monitor comes from the event loop, never from inside the factory,
// so the owner can store the monitor before it hears from it.
TEST(QtNetworkPathMonitorTest, ANewMonitorReportsTheCurrentStatusFromTheEventLoop) {
    std::vector<NetworkPathStatus> reports;
    auto monitor = QtNetworkPathMonitor::factory()([&](NetworkPathStatus status) { reports.push_back(status); });
    if (!monitor) GTEST_SKIP() << "no network information backend here: the host runs without a path monitor";
    EXPECT_TRUE(reports.empty());
    ASSERT_TRUE(host_test::waitUntil([&] { return !reports.empty(); }));
    const auto reachability = QNetworkInformation::instance()->reachability();
    const bool usable = reachability == QNetworkInformation::Reachability::Local ||
                        reachability == QNetworkInformation::Reachability::Site ||
                        reachability == QNetworkInformation::Reachability::Online;
    EXPECT_EQ(reports.front(), usable ? NetworkPathStatus::satisfied : NetworkPathStatus::unsatisfied);

    monitor.reset();
    reports.clear();
    host_test::processEventsFor(std::chrono::milliseconds{20});
    EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace corvane
