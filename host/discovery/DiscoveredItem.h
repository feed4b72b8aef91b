#pragma once

#include "core/model/DetailField.h"
#include "core/model/ProviderAction.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// One thing a discovery provider found. The discovery service turns it into a button of its
// group; it never leaves the host and is not coded. Items are compared to find a group that a
// provider found as it was.
struct DiscoveredItem {
    // The item's identifier within its group: the last part of its button id, the item id
    // passed back for children and actions, and the value of "{{name}}".
    std::string name{};
    std::string groupKey{};
    // The button label and the value of "{{label}}".
    std::string displayLabel{};
    // The value of "{{description}}" and of the metadata key "_description".
    std::optional<std::string> description{};
    // The button prompt, taken verbatim instead of the filled template.
    std::optional<std::string> promptOverride{};
    // Where the provider found the item; for the provider's own use.
    std::optional<std::string> sourcePath{};
    std::optional<std::map<std::string, std::string>> metadata{};
    // The button action; "inject" when absent.
    std::optional<std::string> action{};
    std::optional<std::string> color{};
    // The button icon; the group's icon when absent.
    std::optional<std::string> icon{};
    std::optional<bool> enabled{};
    std::optional<std::vector<ProviderAction>> actions{};
    std::optional<std::vector<DetailField>> detailFields{};
    // The phone may ask for the item's children.
    std::optional<bool> hasChildren{};

    bool operator==(const DiscoveredItem&) const = default;
};

}  // namespace corvane
