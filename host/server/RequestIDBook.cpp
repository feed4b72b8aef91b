#include "host/server/RequestIDBook.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <limits>
#include <utility>

namespace corvane {
namespace {

constexpr std::size_t minimumIndexSize = 64;

std::uint64_t hashOf(std::string_view id) { return std::hash<std::string_view>{}(id); }

}  // namespace

void RequestIDBook::Table::insert(std::uint64_t hash, std::uint64_t number) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t position = hash & mask;
    while (slots_[position].number != 0) position = (position + 1) & mask;
    slots_[position] = {hash, number};
    ++count_;
}

void RequestIDBook::Table::erase(std::uint64_t hash, std::uint64_t number) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = hash & mask;
    while (slots_[hole].number != number) hole = (hole + 1) & mask;
    // A later slot of the run moves into the hole unless its probe starts after the hole.
    for (std::size_t next = (hole + 1) & mask; slots_[next].number != 0; next = (next + 1) & mask) {
        const std::size_t start = slots_[next].hash & mask;
        if (((next - start) & mask) < ((next - hole) & mask)) continue;
        slots_[hole] = slots_[next];
        hole = next;
    }
    slots_[hole] = {};
    --count_;
}

template <class Matches>
bool RequestIDBook::Table::contains(std::uint64_t hash, Matches matches) const {
    if (count_ == 0) return false;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t position = hash & mask;; position = (position + 1) & mask) {
        const Slot& slot = slots_[position];
        if (slot.number == 0) return false;
        if (slot.hash == hash && matches(slot.number)) return true;
    }
}

RequestIDBook::Registration RequestIDBook::registerID(std::string_view id, std::size_t maxInFlight, Time now) {
    forgetAgedOut(now);
    if (isInFlight(id) || isFinished(id, hashOf(id))) return Registration::duplicate;
    if (inFlight_.size() >= maxInFlight) return Registration::tooManyInFlight;
    inFlight_.emplace_back(id);
    return Registration::registered;
}

void RequestIDBook::finish(std::string_view id, Time now) {
    forgetAgedOut(now);
    const std::uint64_t hash = hashOf(id);
    auto found = std::ranges::find(inFlight_, id);
    if (found == inFlight_.end()) {
        if (!isFinished(id, hash)) addFinished(std::string(id), hash, now);
        return;
    }
    // An id in flight was not among the finished ones when it registered, and only its own
    // finish could have added it since.
    std::string kept = std::move(*found);
    *found = std::move(inFlight_.back());
    inFlight_.pop_back();
    addFinished(std::move(kept), hash, now);
}

bool RequestIDBook::isInFlight(std::string_view id) const {
    return std::ranges::find(inFlight_, id) != inFlight_.end();
}

void RequestIDBook::forgetAgedOut(Time now) {
    while (!finished_.empty() && now - finished_.front().finishedAt > lifetime_) {
        (isDraining(firstNumber_) ? draining_ : index_).erase(finished_.front().hash, firstNumber_);
        finished_.pop_front();
        ++firstNumber_;
    }
    nextToMove_ = std::max(nextToMove_, firstNumber_);
    // After a burst the index gives back its memory once most of its ids have aged out.
    if (index_.size() > minimumIndexSize && 16 * finished_.size() < index_.size())
        startResize(firstNumber_ + finished_.size());
}

bool RequestIDBook::isFinished(std::string_view id, std::uint64_t hash) const {
    const auto matches = [&](std::uint64_t number) { return finishedID(number).id == id; };
    return index_.contains(hash, matches) || draining_.contains(hash, matches);
}

void RequestIDBook::addFinished(std::string id, std::uint64_t hash, Time now) {
    const std::uint64_t number = firstNumber_ + finished_.size();
    finished_.push_back({now, hash, std::move(id)});
    if (2 * (index_.count() + 1) > index_.size()) startResize(number);
    index_.insert(hash, number);
    moveSome(2);
}

// A new index sized for the live ids with room to grow and to shrink, so resizing stays rare;
// the ids numbered below `drainEnd` move to it later. Two move with each change, so a resize
// has ended long before the new index fills up to the next one.
void RequestIDBook::startResize(std::uint64_t drainEnd) {
    moveSome(std::numeric_limits<std::size_t>::max());  // what is left of the last resize
    draining_ = std::exchange(index_, Table(std::max(minimumIndexSize, std::bit_ceil(4 * finished_.size()))));
    nextToMove_ = firstNumber_;
    drainEnd_ = drainEnd;
    moveSome(2);
}

void RequestIDBook::moveSome(std::size_t count) {
    for (; count > 0 && nextToMove_ < drainEnd_; --count, ++nextToMove_) {
        const std::uint64_t hash = finishedID(nextToMove_).hash;
        draining_.erase(hash, nextToMove_);
        index_.insert(hash, nextToMove_);
    }
    if (nextToMove_ >= drainEnd_ && draining_.size() > 0) draining_ = Table();
}

}  // namespace corvane
