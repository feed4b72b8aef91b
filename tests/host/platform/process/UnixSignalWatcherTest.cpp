/*
 * Raises a real signal in the test process and checks that the watcher reports it through its Qt
 * signal.
 */
#include "host/platform/process/UnixSignalWatcher.h"
#include "tests/host/support/EventLoop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace corvane {
namespace {

TEST(UnixSignalWatcherTest, DeliversSignalsOnTheEventLoop) {
    UnixSignalWatcher watcher({SIGUSR1});
    std::vector<int> received;
    QObject::connect(&watcher, &UnixSignalWatcher::received, [&](int number) { received.push_back(number); });
    ASSERT_EQ(::raise(SIGUSR1), 0);
    // `raise` returns only after the handler has run, so nothing may be emitted from inside the
    // handler itself.
    EXPECT_TRUE(received.empty());
    ASSERT_TRUE(host_test::waitUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector<int>{SIGUSR1});
}

}  // namespace
}  // namespace corvane
