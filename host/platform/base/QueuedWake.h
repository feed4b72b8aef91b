#pragma once

#include <QtCore/QTimer>

#include <coroutine>
#include <memory>
#include <utility>

namespace corvane {

// Something a coroutine waits for and a callback (a signal, a timer, a notice) brings: the
// first wake() resumes the waiting coroutine from the event loop, after the callback has
// returned, never inside it, since the coroutine may then end and destroy what the callback
// belongs to. Shared, so that callbacks that outlive the wait find it still there.
//
//     const auto wake = QueuedWake::make();
//     ... hand `wake` to the callbacks, which call wake->wake() ...
//     QueuedWake::Awaiter woken{wake};  // a named awaiter: GCC 12 destroys a temporary in a
//     co_await woken;                   // co_await expression twice
class QueuedWake : public std::enable_shared_from_this<QueuedWake> {
public:
    static std::shared_ptr<QueuedWake> make() { return std::shared_ptr<QueuedWake>(new QueuedWake); }

    void wake() {
        if (std::exchange(woken_, true)) return;
        QTimer::singleShot(0, [self = shared_from_this()] {
            if (self->waiting_) std::exchange(self->waiting_, {}).resume();
        });
    }
    bool isWoken() const { return woken_; }

    struct Awaiter {
        std::shared_ptr<QueuedWake> wake;

        bool await_ready() const noexcept { return wake->woken_; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { wake->waiting_ = waiting; }
        void await_resume() const noexcept {}
    };

private:
    QueuedWake() = default;

    std::coroutine_handle<> waiting_;
    bool woken_ = false;
};

}  // namespace corvane
