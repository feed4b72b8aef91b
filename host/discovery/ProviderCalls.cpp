#include "host/discovery/ProviderCalls.h"

namespace corvane {

ProviderCalls::~ProviderCalls() { release(); }

void ProviderCalls::release() {
    released_ = true;
    // A resumed coroutine may wait again (and at once gets nothing) or end the waits of others.
    while (!waiting_.empty()) {
        Waiter waiter = std::move(waiting_.begin()->second);
        waiting_.erase(waiting_.begin());
        *waiter.released = true;
        waiter.coroutine.resume();
    }
}

std::uint64_t ProviderCalls::add(Waiter waiter) {
    const std::uint64_t id = nextId_++;
    waiting_.emplace(id, std::move(waiter));
    return id;
}

void ProviderCalls::finished(std::uint64_t id) {
    const auto found = waiting_.find(id);
    if (found == waiting_.end()) return;
    Waiter waiter = std::move(found->second);
    waiting_.erase(found);
    waiter.coroutine.resume();
}

}  // namespace corvane
