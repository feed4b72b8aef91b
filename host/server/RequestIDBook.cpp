#include "host/server/RequestIDBook.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace corvane {
namespace {

constexpr std::size_t minimumIndexSize = 64;

std::uint64_t hashOf(std::string_view id) { return std::hash<std::string_view>{}(id); }

}  // namespace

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
        finished_.pop_front();
        ++firstNumber_;
    }
    // After a burst the index gives back its memory once most of its ids have aged out.
    if (index_.size() > minimumIndexSize && 16 * finished_.size() < index_.size()) rebuildIndex();
}

bool RequestIDBook::isFinished(std::string_view id, std::uint64_t hash) const {
    if (index_.empty()) return false;
    const std::size_t mask = index_.size() - 1;
    for (std::size_t position = hash & mask;; position = (position + 1) & mask) {
        const Slot& slot = index_[position];
        if (slot.number == 0) return false;
        if (slot.hash == hash && isLive(slot) && finishedID(slot.number).id == id) return true;
    }
}

void RequestIDBook::addFinished(std::string id, std::uint64_t hash, Time now) {
    finished_.push_back({now, hash, std::move(id)});
    if (2 * (usedSlots_ + 1) > index_.size()) {
        rebuildIndex();  // takes in the new id too
        return;
    }
    const std::size_t mask = index_.size() - 1;
    std::size_t position = hash & mask;
    while (index_[position].number != 0 && isLive(index_[position])) position = (position + 1) & mask;
    if (index_[position].number == 0) ++usedSlots_;
    index_[position] = {hash, firstNumber_ + finished_.size() - 1};
}

// Sized for the live ids with room to grow and to shrink, so rebuilding stays rare.
void RequestIDBook::rebuildIndex() {
    index_.assign(std::max(minimumIndexSize, std::bit_ceil(4 * finished_.size())), Slot{});
    const std::size_t mask = index_.size() - 1;
    std::uint64_t number = firstNumber_;
    for (const FinishedID& entry : finished_) {
        std::size_t position = entry.hash & mask;
        while (index_[position].number != 0) position = (position + 1) & mask;
        index_[position] = {entry.hash, number++};
    }
    usedSlots_ = finished_.size();
}

}  // namespace corvane
