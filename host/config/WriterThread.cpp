/*
 * Feeds a mutex-guarded queue to one thread, started by the first piece of work, which takes the
 * pieces out in order.
 */
#include "host/config/WriterThread.h"

#include <utility>

namespace corvane {

WriterThread::~WriterThread() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void WriterThread::enqueue(std::move_only_function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
        if (!thread_.joinable()) thread_ = std::thread([this] { serve(); });
    }
    wake_.notify_one();
}

void WriterThread::serve() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
        // The wait ends with an empty queue only when ending_ is set, so work queued before
        // destruction still runs.
        if (queue_.empty()) return;
        std::move_only_function<void()> work = std::move(queue_.front());
        queue_.pop_front();
        // Lets enqueue() add work while this piece runs.
        lock.unlock();
        work();
        lock.lock();
    }
}

}  // namespace corvane
