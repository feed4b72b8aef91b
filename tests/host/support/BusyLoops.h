#pragma once

// A busy machine for tests of what races: one thread spinning on each processor this process
// may run on, for the life of the object, as other work on a user's desktop would.

#include <sched.h>

#include <atomic>
#include <thread>
#include <vector>

namespace corvane::host_test {

class BusyLoops {
public:
    BusyLoops() {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        const int processors = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
        for (int n = 0; n < processors; ++n) {
            loops_.emplace_back([this] {
                unsigned spins = 0;
                while (!stopping_.load(std::memory_order_relaxed)) spins = spins * 31 + 7;
                sink_.fetch_add(spins, std::memory_order_relaxed);
            });
        }
    }
    ~BusyLoops() {
        stopping_ = true;
        for (std::thread& loop : loops_) loop.join();
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::atomic<bool> stopping_{false};
    std::atomic<unsigned> sink_{0};
    std::vector<std::thread> loops_;
};

}  // namespace corvane::host_test
