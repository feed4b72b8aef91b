#pragma once

#include "core/model/Config.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvane {

// Where a deck's buttons are: for each button id (group members and hidden buttons included),
// the position in `pages` of the first page that holds it. Presses look their id up here
// instead of walking every page. Holds views into the deck's pages, which must outlive the
// index unchanged. Header only, like the reading interface that falls back on its scan.
class DeckButtonIndex {
public:
    explicit DeckButtonIndex(const Config& deck) {
        for (std::size_t index = 0; index < deck.pages.size(); ++index) add(deck.pages[index], index);
    }

    std::optional<std::size_t> pageHolding(std::string_view buttonId) const {
        const auto found = pages_.find(buttonId);
        if (found == pages_.end()) return std::nullopt;
        return found->second.page;
    }

    // Makes this index of `previous` the index of `next`, reading again only the pages that
    // `next` does not share with `previous`: a deck that changed a few pages, or only its live
    // lists, costs those pages. `previous` is still alive and unchanged.
    void follow(const Config& previous, const Config& next) {
        if (previous.pages.size() != next.pages.size()) {
            *this = DeckButtonIndex(next);
            return;
        }
        std::vector<std::size_t> changed;
        for (std::size_t index = 0; index < next.pages.size(); ++index)
            if (!next.pages.sharesElement(index, previous.pages)) changed.push_back(index);
        bool followed = 4 * changed.size() <= next.pages.size();
        for (std::size_t index = 0; followed && index < changed.size(); ++index)
            followed = remove(previous.pages[changed[index]], changed[index]);
        if (!followed) {
            *this = DeckButtonIndex(next);
            return;
        }
        for (const std::size_t index : changed) add(next.pages[index], index);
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
    // The first page holding an id, and how many times the deck holds it.
    struct Holders {
        std::size_t page;
        std::size_t count;
    };

    void add(const ConfigPage& page, std::size_t index) {
        forEachButtonId(page, [&](const std::string& id) {
            const auto [found, added] = pages_.try_emplace(id, Holders{index, 1});
            if (added) return;
            found->second.page = std::min(found->second.page, index);
            ++found->second.count;
        });
    }

    // False when the ids of the page cannot simply leave: another page holds one of them too,
    // and it was first here or the index views it in this page (the rare deck whose pages share
    // ids is then indexed anew).
    bool remove(const ConfigPage& page, std::size_t index) {
        bool removed = true;
        forEachButtonId(page, [&](const std::string& id) {
            const auto found = pages_.find(id);
            if (!removed || found == pages_.end()) return;
            if (--found->second.count == 0) {
                pages_.erase(found);
            } else if (found->second.page == index || found->first.data() == id.data()) {
                removed = false;
            }
        });
        return removed;
    }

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

    std::unordered_map<std::string_view, Holders> pages_;
};

}  // namespace corvane
