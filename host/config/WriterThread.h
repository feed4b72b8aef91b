#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace corvane {

// One long-lived thread that runs the work it is given one piece after another, in the order
// given. Starting a thread for each deck write cost milliseconds on a busy machine, ahead of
// the write on an edit's critical path; this one starts with the first piece of work and sleeps
// until the next.
//
// The thread sleeps while it waits, and whoever gives it work lets it run first. On a busy
// machine the scheduler tends to wake it on the giver's core: were it to wait for its turn
// there, a write meant to run beside the giver's own work would start only once that work is
// done. Letting it go first, it runs until it waits for the disk, and the giver goes on
// meanwhile. (A thread that instead looked out for work by yielding its core in a loop lost
// every turn on a shared core: each yield put it further back.) Its destructor runs the work
// already given, then ends the thread.
class WriterThread {
public:
    WriterThread() = default;
    ~WriterThread();
    WriterThread(const WriterThread&) = delete;
    WriterThread& operator=(const WriterThread&) = delete;

    // Runs `work` after the work given before; its result (or exception) comes in the future.
    template <class Work>
    std::future<std::invoke_result_t<Work>> run(Work work) {
        std::packaged_task<std::invoke_result_t<Work>()> task(std::move(work));
        auto result = task.get_future();
        enqueue([task = std::move(task)]() mutable { task(); });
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
