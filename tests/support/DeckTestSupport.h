#pragma once

// The deck a test writes as YAML text.

#include "core/model/Config.h"
#include "tests/support/CodingTestSupport.h"

#include <string_view>
#include <utility>
#include <vector>

namespace corvane::deck_test {

// Decodes a deck that must decode; fails the test otherwise.
inline Config deck(std::string_view text) { return coding_test::decodedYAML<Config>(text); }

// Changes of every kind a deck of three pages or more can see from one version to the next,
// each named, for what follows a deck from version to version.
using DeckEdit = std::pair<std::string_view, void (*)(Config&)>;
inline std::vector<DeckEdit> everyKindOfDeckEdit() {
    return {
        {"nothing", [](Config&) {}},
        {"a button added", [](Config& deck) { deck.pages[1].buttons.push_back(ButtonItem{ButtonConfig{.id = "x"}}); }},
        {"a label", [](Config& deck) { deck.pages[2].label = "Three"; }},
        {"a page hidden", [](Config& deck) { deck.pages[0].visible = false; }},
        {"the settings", [](Config& deck) { deck.grid.columns = 5; }},
        {"a page appended", [](Config& deck) { deck.pages.push_back(ConfigPage{.id = "four"}); }},
        {"a page removed", [](Config& deck) { deck.pages.erase(deck.pages.begin()); }},
        {"pages swapped",
         [](Config& deck) {
             ConfigPage first = deck.pages[0];
             deck.pages.replace(0, deck.pages[2]);
             deck.pages.replace(2, std::move(first));
         }},
        {"a page renamed", [](Config& deck) { deck.pages[1].id = "deux"; }},
    };
}

}  // namespace corvane::deck_test
