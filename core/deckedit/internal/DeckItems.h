#pragma once

#include "core/model/ButtonConfig.h"
#include "core/model/ButtonGroup.h"
#include "core/model/ButtonItem.h"
#include "core/model/Config.h"
#include "core/model/ConfigPage.h"

#include <string>
#include <string_view>
#include <vector>

// The deck's pages, entries and navigation bar as the edit verification rules read them.
// Ids and names compare exactly, letter case included.
namespace corvane::DeckItems {

// Every button of the page or pages: pages in order, entries in order, a group contributing
// its members in order. The pointers refer into the pages passed.
std::vector<const ButtonConfig*> buttonsOf(const ConfigPage& page);
std::vector<const ButtonConfig*> buttonsOf(const ConfigPages& pages);
// The pointers would dangle.
std::vector<const ButtonConfig*> buttonsOf(ConfigPage&&) = delete;
std::vector<const ButtonConfig*> buttonsOf(ConfigPages&&) = delete;

// The ids an entry holds: a button's id, or a group's id followed by its members' ids.
std::vector<std::string> idsOf(const ButtonItem& entry);

// The name shown for an item: its label when present and not empty, else its id.
std::string nameOf(const ConfigPage& page);
std::string nameOf(const ButtonGroup& group);
std::string nameOf(const ButtonConfig& button);

// Whether an item of the deck's navigation bar opens the page with this id.
bool navigationBarOpens(const Config& deck, std::string_view pageId);

}  // namespace corvane::DeckItems
