#pragma once

#include <QtCore/QFuture>
#include <QtCore/QPromise>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace corvane {

// One long-lived thread that runs the work it is given one piece after another, in the order
// given. Starting a thread for each deck write cost milliseconds on a busy machine, ahead of
// the write on an edit's critical path; this one starts with the first piece of work and sleeps
// until the next. Its destructor runs the work already given, then ends the thread.
class WriterThread {
public:
    WriterThread() = default;
    ~WriterThread();
    WriterThread(const WriterThread&) = delete;
    WriterThread& operator=(const WriterThread&) = delete;

    // Runs `work` after the work given before; its result (or exception) comes in the future,
    // which the main thread awaits (co_await) on its event loop.
    template <class Work>
    QFuture<std::invoke_result_t<Work>> run(Work work) {
        using Result = std::invoke_result_t<Work>;
        auto promise = std::make_shared<QPromise<Result>>();
        promise->start();
        QFuture<Result> result = promise->future();
        enqueue([work = std::move(work), promise]() mutable {
            try {
                if constexpr (std::is_void_v<Result>) {
                    work();
                } else {
                    promise->addResult(work());
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return result;
    }

private:
    void enqueue(std::move_only_function<void()> work);
    void serve();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::move_only_function<void()>> queue_;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace corvane
