#pragma once

#include "host/discovery/ProviderCall.h"

#include <QtCore/QFuture>
#include <QtCore/QFutureWatcher>
#include <QtCore/QObject>

#include <coroutine>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace corvane {

// The provider calls that the discovery service's coroutines wait for, on the main thread. A
// coroutine resumes with the call's result once its future has finished or, for a call run by a
// provider's worker, once the call's answer has been handed over. When the calls are
// released (the service is going away), every coroutine still waiting resumes at once with
// nothing, and so does one that starts waiting later: a waiting coroutine never outlives the
// service, even when its call was dropped unstarted (it never finishes) or the event loop ends
// before it delivers the result.
class ProviderCalls {
public:
    template <class Result>
    class Awaiter;
    template <class Result>
    class CallAwaiter;

    ProviderCalls() = default;
    // Releases the calls still waited for.
    ~ProviderCalls();
    ProviderCalls(const ProviderCalls&) = delete;
    ProviderCalls& operator=(const ProviderCalls&) = delete;

    // `co_await` gives the call's result, or nothing once released (or when the call ended
    // without one).
    template <class Result>
    Awaiter<Result> wait(QFuture<Result> call) {
        return Awaiter<Result>(*this, std::move(call));
    }
    template <class Result>
    CallAwaiter<Result> wait(ProviderCall<Result> call) {
        return CallAwaiter<Result>(*this, std::move(call));
    }

    // Resumes every waiting coroutine with nothing, before returning; later waits do not wait.
    void release();

private:
    struct Waiter {
        // Watches the call's future, if it has one; deleted before the coroutine is resumed.
        std::unique_ptr<QObject> watcher;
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
    Awaiter(ProviderCalls& calls, QFuture<Result> call) : calls_(calls), call_(std::move(call)) {}

    bool await_ready() {
        released_ = calls_.released_;
        return released_ || call_.isFinished();
    }

    void await_suspend(std::coroutine_handle<> coroutine) {
        auto watcher = std::make_unique<QFutureWatcher<Result>>();
        QFutureWatcher<Result>* watching = watcher.get();
        const std::uint64_t id = calls_.add({std::move(watcher), coroutine, &released_});
        QObject::connect(watching, &QFutureWatcherBase::finished, [calls = &calls_, id] { calls->finished(id); });
        watching->setFuture(call_);
    }

    // Reads nothing of the calls: released, they may be gone by now.
    std::optional<Result> await_resume() {
        if (released_ || call_.isCanceled() || call_.resultCount() == 0) return std::nullopt;
        return call_.takeResult();
    }

private:
    ProviderCalls& calls_;
    QFuture<Result> call_;
    bool released_ = false;
};

template <class Result>
class ProviderCalls::CallAwaiter {
public:
    CallAwaiter(ProviderCalls& calls, ProviderCall<Result> call) : calls_(calls), call_(std::move(call)) {}

    bool await_ready() {
        released_ = calls_.released_;
        return released_ || call_.answered();
    }

    void await_suspend(std::coroutine_handle<> coroutine) {
        const std::uint64_t id = calls_.add({nullptr, coroutine, &released_});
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
