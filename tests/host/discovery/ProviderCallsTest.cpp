// The discovery service's coroutines wait for provider calls through ProviderCalls: a wait
// ends with the call's result, or with nothing, at once, when the calls are released, so no
// coroutine is left waiting for a call that will never be delivered.

#include "host/discovery/ProviderCalls.h"
#include "tests/host/support/EventLoop.h"

#include <gtest/gtest.h>
#include <QtCore/QPromise>

#include <memory>
#include <optional>

namespace corvane {
namespace {

QCoro::Task<std::optional<int>> awaitCall(ProviderCalls& calls, QFuture<int> call) {
    co_return co_await calls.wait(std::move(call));
}

using Outcome = std::optional<std::optional<int>>;
// A wait that ended with nothing.
const Outcome nothing(std::in_place, std::nullopt);

TEST(ProviderCallsTest, AWaitEndsWithTheCallsResult) {
    ProviderCalls calls;
    QPromise<int> call;
    call.start();
    Outcome outcome;
    host_test::keepResult(awaitCall(calls, call.future()), outcome);
    EXPECT_FALSE(outcome);
    call.addResult(7);
    call.finish();
    ASSERT_TRUE(host_test::waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, 7);
}

TEST(ProviderCallsTest, ReleasingEndsEveryWaitAtOnceWithNothing) {
    auto calls = std::make_unique<ProviderCalls>();
    QPromise<int> neverFinished;
    QPromise<int> finishedUndelivered;
    neverFinished.start();
    finishedUndelivered.start();
    Outcome first;
    Outcome second;
    host_test::keepResult(awaitCall(*calls, neverFinished.future()), first);
    host_test::keepResult(awaitCall(*calls, finishedUndelivered.future()), second);
    // Finished, but the event loop has not told the waiting coroutine yet.
    finishedUndelivered.addResult(1);
    finishedUndelivered.finish();

    calls->release();
    EXPECT_EQ(first, nothing);
    EXPECT_EQ(second, nothing);

    Outcome later;
    host_test::keepResult(awaitCall(*calls, neverFinished.future()), later);
    EXPECT_EQ(later, nothing) << "a wait after the release does not wait";
    calls.reset();
}

}  // namespace
}  // namespace corvane
