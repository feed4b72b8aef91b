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

TEST(WriterThreadTest, WorkGivenWhileTheThreadLooksOutForItRunsAndTheThreadStillEnds) {
    std::future<int> later;
    std::future<int> last;
    {
        WriterThread writer;
        std::future<int> first = writer.run([] { return 1; }, WriterThread::Next::soon);
        EXPECT_EQ(WriterThread::awaitSoon(first), 1);
        // Given while the thread looks out after the first piece, or after it slept.
        later = writer.run([] { return 2; }, WriterThread::Next::soon);
        EXPECT_EQ(WriterThread::awaitSoon(later), 2);
        // Ending while the thread looks out for more.
        last = writer.run([] { return 3; }, WriterThread::Next::soon);
    }
    EXPECT_EQ(last.get(), 3);
}

TEST(WriterThreadTest, AThreadWokenAheadOfWorkRunsItAndStillEnds) {
    std::future<int> given;
    {
        WriterThread writer;
        // Woken before it ever started, then given work while it looks out or after it slept.
        writer.standBy();
        given = writer.run([] { return 1; });
        EXPECT_EQ(WriterThread::awaitSoon(given), 1);
        // Ending while it stands by.
        writer.standBy();
    }
    WriterThread idle;
    idle.standBy();
}

}  // namespace
}  // namespace corvane
