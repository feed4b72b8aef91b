#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QThreadPool>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace corvane {

// The answer of a call that runs on another thread, handed to the main thread in one queued
// event once it is in. Copies share the call. The running thread answers once; the main
// thread asks whether it has, takes the answer, and says what to do when it comes.
template <class Result>
class ProviderCall {
public:
    ProviderCall() = default;

    // Runs `work` on `pool` and answers with what it returns.
    template <class Work>
    static ProviderCall run(QThreadPool& pool, Work work) {
        ProviderCall call;
        pool.start([call, work = std::move(work)] { call.answerFrom(work); });
        return call;
    }

    // On the running thread: answers with what `work` returns; a `work` that throws has found
    // nothing, and the host goes on.
    template <class Work>
    void answerFrom(Work&& work) const {
        std::optional<Result> result;
        try {
            result = work();
        } catch (...) {
        }
        answer(std::move(result));
    }

    // On the running thread: keeps the answer (nothing for a call that failed) and posts the
    // main thread's follow-up.
    void answer(std::optional<Result> result) const {
        {
            const std::scoped_lock lock(state_->lock);
            state_->result = std::move(result);
            state_->answered = true;
        }
        if (QCoreApplication* application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                application,
                [state = state_] {
                    if (auto then = std::exchange(state->whenAnswered, {})) then();
                },
                Qt::QueuedConnection);
        }
    }

    bool answered() const {
        const std::scoped_lock lock(state_->lock);
        return state_->answered;
    }

    // Main thread: runs `then` when the answer's event arrives. Meant for a caller that has
    // just found the call unanswered, without returning to the event loop since.
    void whenAnswered(std::function<void()> then) const { state_->whenAnswered = std::move(then); }

    // The answer, once; nothing before it is in or when the call failed.
    std::optional<Result> take() const {
        const std::scoped_lock lock(state_->lock);
        return std::exchange(state_->result, std::nullopt);
    }

private:
    struct State {
        std::mutex lock;
        std::optional<Result> result;
        bool answered = false;
        // Main thread only.
        std::function<void()> whenAnswered;
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace corvane
