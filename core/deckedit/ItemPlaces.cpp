#include "core/deckedit/ItemPlaces.h"

#include <utility>

namespace corvane {

void ItemPlaces::add(std::string_view id, Place place) {
    // At most three entries in four are taken, so that searches stay short.
    if ((size_ + 1) * 4 > entries_.size() * 3) grow();
    insert({hashOf(id), place});
    ++size_;
}

void ItemPlaces::remove(std::string_view id, Place place) {
    std::size_t hole = slotOf(hashOf(id), place);
    // Entries further along the run that could sit in the hole move back, so that every entry
    // stays reachable from its home slot without a free slot between.
    for (std::size_t next = (hole + 1) & mask(); !isFree(entries_[next]); next = (next + 1) & mask()) {
        const std::size_t home = entries_[next].hash & mask();
        const bool homeIsPastHole = hole <= next ? hole < home && home <= next : hole < home || home <= next;
        if (homeIsPastHole) continue;
        entries_[hole] = entries_[next];
        hole = next;
    }
    entries_[hole] = Entry{};
    --size_;
}

std::size_t ItemPlaces::slotOf(std::uint32_t hash, Place place) const {
    std::size_t at = hash & mask();
    while (entries_[at].hash != hash || entries_[at].place != place) at = (at + 1) & mask();
    return at;
}

void ItemPlaces::insert(Entry entry) {
    std::size_t at = entry.hash & mask();
    while (!isFree(entries_[at])) at = (at + 1) & mask();
    entries_[at] = entry;
}

void ItemPlaces::grow() {
    std::vector<Entry> old = std::exchange(entries_, std::vector<Entry>(entries_.empty() ? 16 : entries_.size() * 2));
    for (const Entry& entry : old) {
        if (!isFree(entry)) insert(entry);
    }
}

}  // namespace corvane
