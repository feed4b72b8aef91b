#pragma once

#include <cstddef>

namespace corvane {

// A half-open span [begin, end) of places in a list of the deck index: items of one list, or
// lists of the index. An empty span still has a place: where items would go in.
struct ItemSpan {
    std::size_t begin = 0;
    std::size_t end = 0;

    bool operator==(const ItemSpan&) const = default;

    std::size_t size() const { return end - begin; }
    bool isEmpty() const { return end == begin; }
    bool contains(std::size_t place) const { return place >= begin && place < end; }
};

}  // namespace corvane
