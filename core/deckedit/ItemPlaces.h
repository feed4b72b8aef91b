#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace corvane {

// Where the items of one kind (pages, sections or buttons) of the deck index are kept, by id:
// an open-addressing table of places, 12 bytes each, that holds no copy of the ids. A search
// by id reads the ids of the items it meets through `idAt` (a place → the id of the item
// there), so the places must name the items they were added with whenever the table is
// searched; adding, removing and moving an entry need only the id and the place.
class ItemPlaces {
public:
    struct Place {
        std::uint32_t collection = 0;
        std::uint32_t index = 0;

        bool operator==(const Place&) const = default;
    };

    std::size_t size() const { return size_; }

    // The place of the item with that id; none where no item has it.
    template <class IdAt>
    std::optional<Place> find(std::string_view id, IdAt idAt) const {
        if (entries_.empty()) return std::nullopt;
        const std::uint32_t hash = hashOf(id);
        for (std::size_t at = hash & mask(); !isFree(entries_[at]); at = (at + 1) & mask()) {
            if (entries_[at].hash == hash && idAt(entries_[at].place) == id) return entries_[at].place;
        }
        return std::nullopt;
    }

    // Adds the place of an item whose id no item in the table has.
    void add(std::string_view id, Place place);
    // Removes the entry of the item with that id at `place`, which the table holds.
    void remove(std::string_view id, Place place);
    // The item with that id moved from `from` to `to`.
    void move(std::string_view id, Place from, Place to) { entries_[slotOf(hashOf(id), from)].place = to; }

    // Calls `visit(place)` for each entry, in no particular order.
    template <class Visit>
    void forEach(Visit visit) const {
        for (const Entry& entry : entries_) {
            if (!isFree(entry)) visit(entry.place);
        }
    }

private:
    struct Entry {
        std::uint32_t hash = 0;
        Place place{freeCollection, 0};
    };
    static constexpr std::uint32_t freeCollection = std::numeric_limits<std::uint32_t>::max();

    static std::uint32_t hashOf(std::string_view id) {
        const std::size_t hash = std::hash<std::string_view>{}(id);
        return static_cast<std::uint32_t>(hash ^ (hash >> 32));
    }
    static bool isFree(const Entry& entry) { return entry.place.collection == freeCollection; }
    std::size_t mask() const { return entries_.size() - 1; }
    std::size_t slotOf(std::uint32_t hash, Place place) const;
    void insert(Entry entry);
    void grow();

    std::vector<Entry> entries_;
    std::size_t size_ = 0;
};

}  // namespace corvane
