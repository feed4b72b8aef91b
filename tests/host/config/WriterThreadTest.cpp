#include "host/config/WriterThread.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace corvane {
namespace {

TEST(WriterThreadTest, RunsWorkInOrderAndGivesEachResult) {
    std::vector<int> order;
    std::promise<void> release;
    QFuture<int> first;
    QFuture<int> second;
    QFuture<int> failing;
    {
        WriterThread writer;
        // The first piece holds the thread until the others are queued behind it.
        first = writer.run([&, released = release.get_future()]() mutable {
            released.wait();
            order.push_back(1);
            return 1;
        });
        second = writer.run([&] {
            order.push_back(2);
            return 2;
        });
        failing = writer.run([]() -> int { throw std::runtime_error("disk full"); });
        release.set_value();
        EXPECT_EQ(first.result(), 1);
        EXPECT_EQ(second.result(), 2);
        EXPECT_THROW(failing.waitForFinished(), std::runtime_error);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(WriterThreadTest, EndingRunsTheWorkAlreadyGiven) {
    std::promise<void> release;
    QFuture<std::string> last;
    std::thread releaser;
    {
        WriterThread writer;
        writer.run([released = release.get_future()]() mutable { released.wait(); });
        last = writer.run([] { return std::string("written"); });
        // Released from another thread, likely while the destructor waits: the queued work
        // still runs before the thread ends.
        releaser = std::thread([&] { release.set_value(); });
    }
    releaser.join();
    ASSERT_TRUE(last.isFinished());
    EXPECT_EQ(last.result(), "written");
}

TEST(WriterThreadTest, WorkGivenAfterTheThreadSleptRunsAndAnUnusedThreadEnds) {
    QFuture<int> last;
    {
        WriterThread writer;
        EXPECT_EQ(writer.run([] { return 1; }).result(), 1);
        // Given once the thread sleeps again, and while it ends.
        EXPECT_EQ(writer.run([] { return 2; }).result(), 2);
        last = writer.run([] { return 3; });
    }
    EXPECT_EQ(last.result(), 3);
    WriterThread unused;
}

}  // namespace
}  // namespace corvane
