#pragma once

#include "core/model/ButtonItem.h"
#include "core/model/Config.h"
#include "core/model/ConfigPage.h"
#include "core/model/CopyOnWriteList.h"

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace corvane {

// The ids of a deck's pages, sections and buttons (group members included), counted, with the
// numbers of empty and repeated ids and of visible pages. Kept up to date page by page as edits
// replace pages, so the deck-wide rules on ids ask it instead of walking the deck.
class DeckIds {
public:
    // The discovered groups injected into a deck, by page id.
    using InjectedGroups = std::map<std::string, CopyOnWriteList<ButtonItem>>;

    DeckIds() = default;
    explicit DeckIds(const ConfigPages& pages);

    void add(const ConfigPage& page);
    void remove(const ConfigPage& page);

    // Whether a page, section or button has the id.
    bool holds(std::string_view id) const;
    bool holdsPage(std::string_view id) const { return count(pages_, id) > 0; }
    // How many buttons have the id.
    int buttonsWithId(std::string_view id) const { return count(buttons_, id); }

    // Whether validation of `deck`, whose pages these ids are, with the groups injected, passes
    // the rules it checks on ids and pages: the deck's version, at least one page, no empty
    // and no repeated page, section or button id, every navigation item that opens a page
    // naming one, and a visible page. (The server port is the host's rule.)
    bool passesIdRules(const Config& deck, const InjectedGroups& injected) const;

    bool operator==(const DeckIds&) const = default;

private:
    using Counts = std::unordered_map<std::string, int>;

    static int count(const Counts& counts, std::string_view id);
    void change(Counts& counts, const std::string& id, int by);
    void change(const ConfigPage& page, int by);

    Counts pages_;
    Counts sections_;
    Counts buttons_;
    // Ids held more than once within their kind, and empty ids.
    int repeated_ = 0;
    int empty_ = 0;
    int visiblePages_ = 0;
};

}  // namespace corvane
