#include "host/config/WriterThread.h"

#include <gtest/gtest.h>

#include <chrono>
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
    std::future<int> first;
    std::future<int> second;
    std::future<int> failing;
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
        EXPECT_EQ(first.get(), 1);
        EXPECT_EQ(second.get(), 2);
        EXPECT_THROW(failing.get(), std::runtime_error);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(WriterThreadTest, EndingRunsTheWorkAlreadyGiven) {
    std::promise<void> release;
    std::future<std::string> last;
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
    ASSERT_EQ(last.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(last.get(), "written");
}

TEST(WriterThreadTest, WorkGivenAfterTheThreadSleptRunsAndAnUnusedThreadEnds) {
    std::future<int> last;
    {
        WriterThread writer;
        EXPECT_EQ(writer.run([] { return 1; }).get(), 1);
        // Given once the thread sleeps again, and while it ends.
        EXPECT_EQ(writer.run([] { return 2; }).get(), 2);
        last = writer.run([] { return 3; });
    }
    EXPECT_EQ(last.get(), 3);
    WriterThread unused;
}

}  // namespace
}  // namespace corvane
