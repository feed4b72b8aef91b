#pragma once

#include "core/editing/EditOperation.h"
#include "core/editing/EditRejection.h"
#include "core/model/ButtonItem.h"
#include "core/model/Config.h"
#include "core/model/CopyOnWriteList.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace corvane {

// New pages, sections and buttons must bring ids that nothing else answers to: not the deck's
// pages, entries or navigation-bar items, not discovered entries, not Dock applications, not
// the run-time ids of live items, and not another new item of the same batch.
class ConfigItemIDRules {
public:
    ConfigItemIDRules() = delete;

    // The ids the batch's inserts introduce, in order, repeats kept: a page's id and then its
    // entries' ids, a section's id and then its buttons' ids, a button's id.
    static std::vector<std::string> newIDs(const std::vector<EditOperation>& operations);

    // An id_collision for the first new id that is taken or has a live item's form; nothing
    // when every new id is free. `injectedGroups` maps page ids to discovered entries (every
    // list counts, whatever its page).
    static std::optional<EditRejection> rejection(
        const std::vector<std::string>& newIDs, const Config& document,
        const std::map<std::string, CopyOnWriteList<ButtonItem>>& injectedGroups,
        const std::vector<std::string>& dockBundleIDs);
    // The same where `heldByPages` tells whether a page, section or button of the deck has an
    // id (as the ids a deck keeps counted do); the navigation bar's ids are read from `document`.
    static std::optional<EditRejection> rejection(
        const std::vector<std::string>& newIDs, const Config& document,
        const std::function<bool(const std::string&)>& heldByPages,
        const std::map<std::string, CopyOnWriteList<ButtonItem>>& injectedGroups,
        const std::vector<std::string>& dockBundleIDs);

private:
    // Every page id, entry id (groups and their members included) and navigation-bar item and
    // menu item id of the deck.
    static std::unordered_set<std::string> existingIDs(const Config& document);
};

}  // namespace corvane
