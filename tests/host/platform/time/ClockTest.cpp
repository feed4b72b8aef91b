/*
 * Checks scheduling on two clocks: a simulated one, whose time moves only when the test calls
 * advance(), and the system one, which needs the Qt event loop to run. In both, the handle
 * returned by schedule() owns the call, so dropping the handle cancels it. The simulated tests
 * also cover the order of due calls, handles that outlive the clock and coroutines sleeping on it.
 */
#include "host/platform/time/SystemClock.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;

TEST(SimulatedClockTest, RunsDueCallsInOrderAtTheirOwnTimes) {
    SimulatedClock clock;
    const auto start = clock.monotonicNow();
    std::vector<std::string> log;
    std::unique_ptr<ScheduledCall> nested;
    auto late =
        clock.schedule(300ms, [&] { log.push_back("late@" + std::to_string((clock.monotonicNow() - start) / 1ms)); });
    // Due at the same time as the tie below; the one scheduled first runs first.
    auto early = clock.schedule(100ms, [&] {
        log.push_back("early@" + std::to_string((clock.monotonicNow() - start) / 1ms));
        // Scheduled while advancing and due inside the span: runs in the same advance.
        nested = clock.schedule(50ms, [&] { log.push_back("nested"); });
    });
    auto tie = clock.schedule(100ms, [&] { log.push_back("tie"); });

    clock.advance(250ms);
    // The nested call is due at 100 + 50 = 150 ms, inside the 250 ms span, while the late one at
    // 300 ms has to wait. The clock still ends at 250 ms, not at the last call's time.
    EXPECT_EQ(log, (std::vector<std::string>{"early@100", "tie", "nested"}));
    EXPECT_EQ(clock.monotonicNow() - start, 250ms);
    clock.advance(50ms);
    EXPECT_EQ(log.back(), "late@300");
}

TEST(SimulatedClockTest, DestroyedHandleCancelsAndWallClockFollows) {
    SimulatedClock clock;
    const auto wallStart = clock.wallNow();
    bool ran = false;
    clock.schedule(10ms, [&] { ran = true; }).reset();
    EXPECT_EQ(clock.pendingCalls(), 0u);
    clock.advance(1s);
    EXPECT_FALSE(ran);
    EXPECT_EQ(clock.wallNow() - wallStart, 1s);
}

TEST(SimulatedClockTest, HandleOutlivingTheClockIsHarmless) {
    // The use count shows whether the closure still exists: one reference here and one in the
    // scheduled call make 2.
    const auto captured = std::make_shared<int>(0);
    std::unique_ptr<ScheduledCall> call;
    {
        SimulatedClock clock;
        call = clock.schedule(1s, [captured] { ++*captured; });
        EXPECT_EQ(captured.use_count(), 2);
    }
    EXPECT_EQ(captured.use_count(), 1) << "the call went with the clock, not with its handle";
    call.reset();  // finds no clock to cancel the call in
    EXPECT_EQ(*captured, 0);
}

// Both references are used after the suspension, so the clock and the flag must outlive the task.
QCoro::Task<int> sleepThenAnswer(Clock& clock, bool& woke) {
    co_await clock.sleep(500ms);
    woke = true;
    co_return 42;
}

TEST(SimulatedClockTest, SleepResumesACoroutineWhenTimeComes) {
    SimulatedClock clock;
    bool woke = false;
    // A QCoro task runs at once up to its first suspension, so the sleep is already counting
    // before the first advance.
    auto task = sleepThenAnswer(clock, woke);
    clock.advance(499ms);
    EXPECT_FALSE(woke);
    // The coroutine resumes inside advance() itself: the flag is checked with no event loop run in
    // between.
    clock.advance(1ms);
    EXPECT_TRUE(woke);
    EXPECT_EQ(host_test::run(std::move(task)), 42);
}

TEST(SystemClockTest, ScheduledCallRunsFromTheEventLoopUnlessCancelled) {
    SystemClock clock;
    bool ran = false;
    bool cancelledRan = false;
    auto call = clock.schedule(5ms, [&] { ran = true; });
    clock.schedule(5ms, [&] { cancelledRan = true; }).reset();
    EXPECT_TRUE(host_test::waitUntil([&] { return ran; }, 2s));
    // Both calls were due after 5 ms; the extra time would let the cancelled one show itself.
    host_test::processEventsFor(20ms);
    EXPECT_FALSE(cancelledRan);
}

}  // namespace
}  // namespace corvane
