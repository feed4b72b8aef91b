#pragma once

// Load for the tests of what races: a loop that keeps a processor busy on each processor this
// process may run on, for as long as the object lives. Faults that a quiet machine hides show
// when the programs that receive the keys, or the phones whose changes meet, wait for a processor.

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
        const int count = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
        for (int index = 0; index < count; ++index)
            loops_.emplace_back([this] {
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyLoops() {
        stop_ = true;
        for (std::thread& loop : loops_) loop.join();
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::atomic<bool> stop_ = false;
    std::vector<std::thread> loops_;
};

}  // namespace corvane::host_test
