#pragma once

#include "host/discovery/ProviderCall.h"

#include <coroutine>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace corvane {

// The provider calls that the discovery service's coroutines wait for, on the main thread. A
// coroutine resumes with the call's result once the call's answer has been handed over. When
// the calls are released (the service is going away), every coroutine still waiting resumes at
// once with nothing, and so does one that starts waiting later: a waiting coroutine never
// outlives the service, even when its call was dropped unstarted (it never answers) or the
// event loop ends before it hands the answer over.
class ProviderCalls {
public:
    template <class Result>
    class Awaiter;

    ProviderCalls() = default;
    // Releases the calls still waited for.
    ~ProviderCalls();
    ProviderCalls(const ProviderCalls&) = delete;
    ProviderCalls& operator=(const ProviderCalls&) = delete;

    // `co_await` gives the call's result, or nothing once released (or when the call ended
    // without one).
    template <class Result>
    Awaiter<Result> wait(ProviderCall<Result> call) {
        return Awaiter<Result>(*this, std::move(call));
    }

    // Resumes every waiting coroutine with nothing, before returning; later waits do not wait.
    void release();

private:
    struct Waiter {
        std::coroutine_handle<> coroutine;
        // The awaiter's flag, in the waiting coroutine's frame.
        bool* released = nullptr;
    };

    std::uint64_t add(Waiter waiter);
    void finished(std::uint64_t id);

    bool released_ = false;
    std::uint64_t nextId_ = 0;
    std::map<std::uint64_t, Waiter> waiting_;
    // Expires with the calls, for the answers still on their way.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

template <class Result>
class ProviderCalls::Awaiter {
public:
    Awaiter(ProviderCalls& calls, ProviderCall<Result> call) : calls_(calls), call_(std::move(call)) {}

    bool await_ready() {
        released_ = calls_.released_;
        return released_ || call_.answered();
    }

    void await_suspend(std::coroutine_handle<> coroutine) {
        const std::uint64_t id = calls_.add({coroutine, &released_});
        call_.whenAnswered([calls = &calls_, id, alive = std::weak_ptr<int>(calls_.lifetime_)] {
            if (!alive.expired()) calls->finished(id);
        });
    }

    // Reads nothing of the calls: released, they may be gone by now.
    std::optional<Result> await_resume() {
        if (released_) return std::nullopt;
        return call_.take();
    }

private:
    ProviderCalls& calls_;
    ProviderCall<Result> call_;
    bool released_ = false;
};

}  // namespace corvane
