#pragma once

#include "core/model/ButtonConfig.h"
#include "host/discovery/DiscoveredItem.h"

#include <string>
#include <string_view>
#include <vector>

// How discovered items become the buttons of a group.
namespace corvane::DiscoveredButtons {

// One button per item, in item order, all of the group `groupKey` (the items' own group
// keys are not read). Items without icon get `icon`; items without prompt override get
// `promptTemplate` filled from the item.
std::vector<ButtonConfig> build(std::vector<DiscoveredItem> items, std::string_view providerId,
                                std::string_view groupKey, std::string_view icon, std::string_view promptTemplate);

// Replaces every "{{name}}", then every "{{label}}", then every "{{description}}" (empty
// when the item has none); each step works on the text the one before produced.
std::string fillTemplate(std::string_view promptTemplate, const DiscoveredItem& item);

}  // namespace corvane::DiscoveredButtons
