#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The request ids of one connection: those in flight, and those finished within the last
// `finishedIDLifetime`, which a repeated request may not reuse. Times come from the caller's
// monotonic clock and never go back.
//
// A connection finishes thousands of requests a minute, so the finished ids are kept in the
// order they finished (the oldest leave from the front) with a flat hash index beside them:
// a lookup reads one slot and compares an id only when its hash matches, and an id that ages
// out leaves no work behind in the index until it is rebuilt.
class RequestIDBook {
public:
    using Time = std::chrono::steady_clock::time_point;

    enum class Registration { registered, duplicate, tooManyInFlight };

    explicit RequestIDBook(std::chrono::nanoseconds finishedIDLifetime) : lifetime_(finishedIDLifetime) {}

    // Registers `id` in flight unless it is in flight or finished recently, or `maxInFlight`
    // requests are in flight already.
    Registration registerID(std::string_view id, std::size_t maxInFlight, Time now);
    // The request ended: its id is no longer in flight and is kept as finished.
    void finish(std::string_view id, Time now);
    bool isInFlight(std::string_view id) const;

private:
    struct FinishedID {
        Time finishedAt;
        std::uint64_t hash;
        std::string id;
    };
    // A finished id by its hash and its number in the order of finishing; number 0 marks a
    // slot never used. A slot whose id aged out is reused by a later one.
    struct Slot {
        std::uint64_t hash = 0;
        std::uint64_t number = 0;
    };

    void forgetAgedOut(Time now);
    bool isFinished(std::string_view id, std::uint64_t hash) const;
    void addFinished(std::string id, std::uint64_t hash, Time now);
    bool isLive(const Slot& slot) const { return slot.number >= firstNumber_; }
    const FinishedID& finishedID(std::uint64_t number) const { return finished_[number - firstNumber_]; }
    void rebuildIndex();

    std::chrono::nanoseconds lifetime_;
    // At most the protocol's few dozen requests: a list is faster to search than a tree.
    std::vector<std::string> inFlight_;
    // Oldest first; the front one has number `firstNumber_`.
    std::deque<FinishedID> finished_;
    std::uint64_t firstNumber_ = 1;
    // A power of two in size; slots ever filled (live or aged out) stay at most half of it, so
    // every probe meets a slot never used.
    std::vector<Slot> index_;
    std::size_t usedSlots_ = 0;
};

}  // namespace corvane
