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

void WriterThread::standBy() {
    {
        std::lock_guard lock(mutex_);
        standingBy_ = true;
        startIfNeeded();
    }
    wake_.notify_one();
}

void WriterThread::enqueue(std::move_only_function<void()> work, Next next) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Piece{std::move(work), next});
        queued_.store(true, std::memory_order_release);
        startIfNeeded();
    }
    wake_.notify_one();
}

void WriterThread::startIfNeeded() {
    if (!thread_.joinable()) thread_ = std::thread([this] { serve(); });
}

void WriterThread::serve() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return ending_ || standingBy_ || !queue_.empty(); });
        if (std::exchange(standingBy_, false) && queue_.empty() && !ending_) {
            lock.unlock();
            lookForMore();
            lock.lock();
            continue;
        }
        if (queue_.empty()) return;
        Piece piece = std::move(queue_.front());
        queue_.pop_front();
        queued_.store(!queue_.empty(), std::memory_order_relaxed);
        lock.unlock();
        piece.work();
        if (piece.next == Next::soon) lookForMore();
        lock.lock();
    }
}

void WriterThread::lookForMore() {
    lookOutFor([this] { return queued_.load(std::memory_order_acquire); });
}

}  // namespace corvane
