#pragma once

#include "core/model/ConfigPage.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace corvane {

// The pages of a deck, looked up for the pages of the deck that followed it: a page is met at
// its former place when the page there has its id (an edit moves no page), else by its id, from
// a map made at the first such look-up. Page ids are unique within a deck.
class FormerPages {
public:
    explicit FormerPages(const ConfigPages& pages) : pages_(pages) {}

    // Whether the former deck holds this very page at `place`.
    bool sharesAt(std::size_t place, const ConfigPage& page) const {
        return place < pages_.size() && &pages_[place] == &page;
    }
    // The former page with the id of `page`, which stands at `place` in the deck that followed.
    const ConfigPage* withIdOf(std::size_t place, const ConfigPage& page) const;

private:
    const ConfigPages& pages_;
    mutable std::optional<std::unordered_map<std::string_view, const ConfigPage*>> byId_;
};

}  // namespace corvane
