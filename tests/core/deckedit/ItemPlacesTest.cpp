#include "core/deckedit/ItemPlaces.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Place = ItemPlaces::Place;

// Random adds, removes and moves (fixed seed) against a map that keeps the same places: every
// id stays found at its place, removed ids are gone, and the table holds nothing else. Enough
// entries that runs of taken slots form and removals move entries back across them.
TEST(ItemPlacesTest, FindsEveryIdAtItsPlaceThroughAddsRemovesAndMoves) {
    std::vector<std::string> ids;
    for (int n = 0; n < 3000; ++n) ids.push_back("b" + std::to_string(n));
    std::map<std::string, Place> model;
    std::vector<std::string> idOfPlace(ids.size());
    ItemPlaces places;
    // The item at place {0, i} has the id idOfPlace[i].
    const auto idAt = [&](Place place) -> std::string_view { return idOfPlace[place.index]; };
    std::vector<std::uint32_t> freeIndexes;
    for (std::uint32_t i = 0; i < ids.size(); ++i) freeIndexes.push_back(i);

    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step) {
        const std::string& id = ids[random() % ids.size()];
        const auto held = model.find(id);
        if (held == model.end()) {
            const Place place{0, freeIndexes.back()};
            freeIndexes.pop_back();
            idOfPlace[place.index] = id;
            places.add(id, place);
            model[id] = place;
        } else if (random() % 3 == 0 && !freeIndexes.empty()) {
            const Place to{0, freeIndexes.back()};
            freeIndexes.back() = held->second.index;
            idOfPlace[to.index] = id;
            places.move(id, held->second, to);
            held->second = to;
        } else {
            places.remove(id, held->second);
            freeIndexes.push_back(held->second.index);
            model.erase(held);
        }
        if (step % 997 != 0) continue;
        ASSERT_EQ(places.size(), model.size());
        for (const std::string& each : ids) {
            const auto found = places.find(each, idAt);
            const auto expected = model.find(each);
            ASSERT_EQ(found.has_value(), expected != model.end()) << each << " at step " << step;
            if (found) {
                ASSERT_EQ(*found, expected->second) << each;
            }
        }
    }
}

}  // namespace
}  // namespace corvane
