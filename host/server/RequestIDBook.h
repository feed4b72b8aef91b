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
// a lookup reads one slot and compares an id only when its hash matches. No step costs more
// than a few ids' work: an id that ages out leaves the index at once, and when the index grows
// or shrinks the ids move to the new one a few at a time with each later change, so that no
// request waits for the whole index to be rebuilt.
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

    // Open addressing with linear probing over a power-of-two number of slots: a slot holds an
    // id's hash and its number in the order of finishing, number 0 marking an empty slot.
    // Removal shifts the later slots of a run back, so no slot is ever left dead.
    class Table {
    public:
        Table() = default;
        explicit Table(std::size_t size) : slots_(size) {}

        std::size_t size() const { return slots_.size(); }
        std::size_t count() const { return count_; }
        void insert(std::uint64_t hash, std::uint64_t number);
        void erase(std::uint64_t hash, std::uint64_t number);
        // Whether `matches` holds for the number of one of the slots with this hash.
        template <class Matches>
        bool contains(std::uint64_t hash, Matches matches) const;

    private:
        struct Slot {
            std::uint64_t hash = 0;
            std::uint64_t number = 0;
        };
        std::vector<Slot> slots_;
        std::size_t count_ = 0;
    };

    void forgetAgedOut(Time now);
    bool isFinished(std::string_view id, std::uint64_t hash) const;
    void addFinished(std::string id, std::uint64_t hash, Time now);
    const FinishedID& finishedID(std::uint64_t number) const { return finished_[number - firstNumber_]; }
    bool isDraining(std::uint64_t number) const { return number >= nextToMove_ && number < drainEnd_; }
    void startResize(std::uint64_t drainEnd);
    void moveSome(std::size_t count);

    std::chrono::nanoseconds lifetime_;
    // At most the protocol's few dozen requests: a list is faster to search than a tree.
    std::vector<std::string> inFlight_;
    // Oldest first; the front one has number `firstNumber_`.
    std::deque<FinishedID> finished_;
    std::uint64_t firstNumber_ = 1;
    // Every finished id is in one of the two tables: those numbered from `nextToMove_` up to
    // `drainEnd_` (exclusive) are still in the table a resize left, the others in `index_`.
    // Its slots in use stay about half of its size at most, so every probe meets an empty slot.
    Table index_;
    Table draining_;
    std::uint64_t nextToMove_ = 1;
    std::uint64_t drainEnd_ = 1;
};

}  // namespace corvane
