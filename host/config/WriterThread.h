#pragma once

#include <atomic>
#include <chrono>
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
// the write on an edit's critical path; this one starts with the first piece of work and waits
// for the next. Its destructor runs the work already given, then ends the thread.
//
// Waking a thread that sleeps costs a tenth of a millisecond or more on a virtual or busy
// machine, as much as a third of a small edit's disk time: where the next step follows within
// moments (the placing of a text just flushed, the end of a sync an edit waits for), each side
// looks for it for a short while, yielding its core, before it sleeps. Where work is known to
// come within moments (an edit that has just arrived will write its text), the thread can be
// woken ahead of it, so that its wake-up overlaps what the caller does until then.
class WriterThread {
public:
    // When the next piece of work follows the one given: `soon` keeps the thread looking for it
    // for up to `lookout` before it sleeps.
    enum class Next { whenever, soon };
    static constexpr std::chrono::microseconds lookout{2000};

    WriterThread() = default;
    ~WriterThread();
    WriterThread(const WriterThread&) = delete;
    WriterThread& operator=(const WriterThread&) = delete;

    // Wakes the thread to look out for work for up to `lookout`, as after a piece given with
    // Next::soon: for a caller that is about to give it work.
    void standBy();

    // Runs `work` after the work given before; its result (or exception) comes in the future.
    template <class Work>
    std::future<std::invoke_result_t<Work>> run(Work work, Next next = Next::whenever) {
        std::packaged_task<std::invoke_result_t<Work>()> task(std::move(work));
        auto result = task.get_future();
        enqueue([task = std::move(task)]() mutable { task(); }, next);
        return result;
    }

    // The result of work given to the thread, looked for up to `lookout` before sleeping until
    // it is there: for a caller that has nothing to do until then and expects it within moments.
    template <class Result>
    static Result awaitSoon(std::future<Result>& result) {
        lookOutFor([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return result.get();
    }

private:
    struct Piece {
        std::move_only_function<void()> work;
        Next next;
    };

    // Yields the core until `found` holds or `lookout` has passed.
    template <class Found>
    static void lookOutFor(const Found& found) {
        const auto until = std::chrono::steady_clock::now() + lookout;
        while (!found() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    }

    void enqueue(std::move_only_function<void()> work, Next next);
    void startIfNeeded();
    void serve();
    void lookForMore();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Piece> queue_;
    std::atomic<bool> queued_ = false;
    bool standingBy_ = false;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace corvane
