/*
 * Collects the ids that a batch's inserts bring and refuses the batch at the first one already in
 * use. The ids come out as an ordered list with repeats, which either check then walks against a
 * set of taken ids. One check fills that set from the whole deck, the other asks a callback about
 * the deck's pages and reads only the navigation bar itself. Nothing is kept between calls.
 */
#include "core/deckedit/ConfigItemIDRules.h"

#include "core/deckedit/internal/DeckItems.h"
#include "core/model/RuntimeChromeIDs.h"

namespace corvane {
namespace {

// Serves both a vector and a set: inserting at end() appends to a vector, keeping order and
// repeats, while for a set the position is only a hint and a repeated id is dropped.
template <class Entries, class Container>
void appendEntryIDs(const Entries& entries, Container& ids) {
    for (const ButtonItem& entry : entries) {
        for (std::string& id : DeckItems::idsOf(entry)) ids.insert(ids.end(), std::move(id));
    }
}

void appendNewIDs(const EditItem& item, std::vector<std::string>& ids) {
    if (const ConfigPage* page = item.page()) {
        ids.push_back(page->id);
        appendEntryIDs(page->buttons, ids);
    } else if (const ButtonGroup* section = item.section()) {
        ids.push_back(section->id);
        for (const ButtonConfig& member : section->buttons) ids.push_back(member.id);
    } else {
        // An item that is neither page nor section is taken to be a button, so a further kind of
        // item would need its own branch before this one.
        ids.push_back(item.button()->id);
    }
}

}  // namespace

std::vector<std::string> ConfigItemIDRules::newIDs(const std::vector<EditOperation>& operations) {
    std::vector<std::string> ids;
    for (const EditOperation& operation : operations) {
        if (const auto* insert = std::get_if<EditOperation::Insert>(&operation.value)) appendNewIDs(insert->item, ids);
    }
    return ids;
}

std::optional<EditRejection> ConfigItemIDRules::rejection(
    const std::vector<std::string>& newIDs, const Config& document,
    const std::map<std::string, CopyOnWriteList<ButtonItem>>& injectedGroups,
    const std::vector<std::string>& dockBundleIDs) {
    // A batch that inserts nothing brings no id to check.
    if (newIDs.empty()) return std::nullopt;
    std::unordered_set<std::string> taken = existingIDs(document);
    for (const auto& [pageId, entries] : injectedGroups) appendEntryIDs(entries, taken);
    taken.insert(dockBundleIDs.begin(), dockBundleIDs.end());

    // With "a" and "b" both free, the new ids a, b, a pass twice and fail on the third, because
    // the first pass put "a" into the set.
    for (const std::string& id : newIDs) {
        // Inserting as we go makes an id repeated within the batch collide with itself.
        if (RuntimeChromeIDs::isReserved(id) || !taken.insert(id).second) return EditRejection::idCollision(id);
    }
    return std::nullopt;
}

std::optional<EditRejection> ConfigItemIDRules::rejection(
    const std::vector<std::string>& newIDs, const Config& document,
    const std::function<bool(const std::string&)>& heldByPages,
    const std::map<std::string, CopyOnWriteList<ButtonItem>>& injectedGroups,
    const std::vector<std::string>& dockBundleIDs) {
    if (newIDs.empty()) return std::nullopt;
    // The ids besides the pages', and those of this batch so far.
    std::unordered_set<std::string> taken;
    for (const auto& [pageId, entries] : injectedGroups) appendEntryIDs(entries, taken);
    taken.insert(dockBundleIDs.begin(), dockBundleIDs.end());
    // The callback answers only for pages, sections and buttons, so navigation ids must be added
    // here, matching what existingIDs gathers.
    if (document.nav) {
        for (const NavItem& item : document.nav->items) {
            taken.insert(item.id);
            if (!item.menu) continue;
            for (const NavMenuItem& menuItem : *item.menu) taken.insert(menuItem.id);
        }
    }
    for (const std::string& id : newIDs) {
        if (RuntimeChromeIDs::isReserved(id) || heldByPages(id) || !taken.insert(id).second) {
            return EditRejection::idCollision(id);
        }
    }
    return std::nullopt;
}

// Ids the deck itself repeats merge silently here, so an existing duplicate alone does not refuse
// a batch.
std::unordered_set<std::string> ConfigItemIDRules::existingIDs(const Config& document) {
    std::unordered_set<std::string> ids;
    for (const ConfigPage& page : document.pages) {
        ids.insert(page.id);
        appendEntryIDs(page.buttons, ids);
    }
    if (!document.nav) return ids;
    for (const NavItem& item : document.nav->items) {
        ids.insert(item.id);
        if (!item.menu) continue;
        for (const NavMenuItem& menuItem : *item.menu) ids.insert(menuItem.id);
    }
    return ids;
}

}  // namespace corvane
