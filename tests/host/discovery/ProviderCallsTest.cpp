// The discovery service's coroutines wait for provider calls through ProviderCalls: a wait
// ends with the call's result, or with nothing, at once, when the calls are released, so no
// coroutine is left waiting for a call that will never be delivered.

#include "host/discovery/ProviderCalls.h"
#include "tests/host/support/EventLoop.h"

#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>

#include <memory>
#include <optional>
#include <thread>

namespace corvane {
namespace {

QCoro::Task<std::optional<int>> awaitAnswer(ProviderCalls& calls, ProviderCall<int> call) {
    co_return co_await calls.wait(std::move(call));
}

using Outcome = std::optional<std::optional<int>>;
// A wait that ended with nothing.
const Outcome nothing(std::in_place, std::nullopt);

TEST(ProviderCallsTest, ReleasingEndsEveryWaitAtOnceWithNothing) {
    auto calls = std::make_unique<ProviderCalls>();
    ProviderCall<int> neverAnswered;
    ProviderCall<int> answeredUndelivered;
    Outcome first;
    Outcome second;
    host_test::keepResult(awaitAnswer(*calls, neverAnswered), first);
    host_test::keepResult(awaitAnswer(*calls, answeredUndelivered), second);
    // Answered, but the event loop has not handed the answer over yet.
    answeredUndelivered.answer(1);

    calls->release();
    EXPECT_EQ(first, nothing);
    EXPECT_EQ(second, nothing);

    Outcome later;
    host_test::keepResult(awaitAnswer(*calls, neverAnswered), later);
    EXPECT_EQ(later, nothing) << "a wait after the release does not wait";
    calls.reset();
}

// A worker's call hands its answer over in one event: a wait ends with it, whether it came
// before the wait began or from another thread while it waited; a failed call gives nothing.
TEST(ProviderCallsTest, AWaitOnAWorkersCallEndsWithItsAnswer) {
    ProviderCalls calls;
    ProviderCall<int> early;
    early.answer(3);
    Outcome first;
    host_test::keepResult(awaitAnswer(calls, early), first);
    EXPECT_EQ(first, 3) << "answered before the wait";

    ProviderCall<int> late;
    Outcome second;
    host_test::keepResult(awaitAnswer(calls, late), second);
    std::thread([late] { late.answer(5); }).join();
    EXPECT_FALSE(second) << "the answer waits for the event loop";
    ASSERT_TRUE(host_test::waitUntil([&] { return second.has_value(); }));
    EXPECT_EQ(*second, 5);

    ProviderCall<int> failed;
    Outcome third;
    host_test::keepResult(awaitAnswer(calls, failed), third);
    failed.answer(std::nullopt);
    ASSERT_TRUE(host_test::waitUntil([&] { return third.has_value(); }));
    EXPECT_EQ(third, nothing);
}

TEST(ProviderCallsTest, AnAnswerAfterTheCallsAreGoneChangesNothing) {
    auto calls = std::make_unique<ProviderCalls>();
    ProviderCall<int> call;
    Outcome outcome;
    host_test::keepResult(awaitAnswer(*calls, call), outcome);
    calls.reset();
    EXPECT_EQ(outcome, nothing) << "released with the calls";
    call.answer(1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(outcome, nothing);
}

}  // namespace
}  // namespace corvane
