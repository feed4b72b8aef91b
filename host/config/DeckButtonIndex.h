#pragma once

#include "core/model/Config.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace corvane {

// Where a deck's buttons are: for each button id (group members and hidden buttons included),
// the position in `pages` of the first page that holds it. Presses look their id up here
// instead of walking every page. Holds views into the deck, which must outlive the index
// unchanged. Header only, like the reading interface that falls back on its scan.
class DeckButtonIndex {
public:
    explicit DeckButtonIndex(const Config& deck) {
        for (std::size_t index = 0; index < deck.pages.size(); ++index) {
            forEachButtonId(deck.pages[index], [&](const std::string& id) { pages_.try_emplace(id, index); });
        }
    }

    std::optional<std::size_t> pageHolding(std::string_view buttonId) const {
        const auto found = pages_.find(buttonId);
        if (found == pages_.end()) return std::nullopt;
        return found->second;
    }

    // The same answer without an index, by walking the pages.
    static std::optional<std::size_t> scan(const Config& deck, std::string_view buttonId) {
        for (std::size_t index = 0; index < deck.pages.size(); ++index) {
            bool holds = false;
            forEachButtonId(deck.pages[index], [&](const std::string& id) { holds = holds || id == buttonId; });
            if (holds) return index;
        }
        return std::nullopt;
    }

private:
    // Calls `visit` with the id of every button on the page, group members included.
    template <class Visit>
    static void forEachButtonId(const ConfigPage& page, Visit visit) {
        for (const ButtonItem& item : page.buttons) {
            if (const ButtonConfig* button = item.button()) {
                visit(button->id);
            } else if (const ButtonGroup* group = item.group()) {
                for (const ButtonConfig& member : group->buttons) visit(member.id);
            }
        }
    }

    std::unordered_map<std::string_view, std::size_t> pages_;
};

}  // namespace corvane
