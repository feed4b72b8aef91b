#pragma once

#include "core/model/ProviderConfig.h"
#include "host/discovery/ToolProvider.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The settings of one discovered group: for each, the deck entry's override for the group
// key wins, then the provider's default for it, then a fallback.
struct DiscoveredGroupSettings {
    // Ends in " – " and the project folder's name when the entry has a project folder.
    std::string label;
    std::string color;
    std::string icon;
    std::string promptTemplate;
    std::optional<std::string> sortOrder;
    bool collapsed = true;
    // The override's, absent without one.
    std::optional<std::vector<Trigger>> triggers;
    std::optional<std::string> triggerMatch;

    bool operator==(const DiscoveredGroupSettings&) const = default;

    static DiscoveredGroupSettings resolve(const ToolProvider& provider, const ProviderConfig& entry,
                                           const std::string& groupKey);

    // The label made from a group key: split at "-" (empty pieces dropped), each piece with
    // its first character upper-cased, joined by spaces ("in-progress" gives "In Progress").
    static std::string titleCase(std::string_view groupKey);

    // The last path component of a project folder, a leading "~" standing for the home
    // folder. The folder need not exist.
    static std::string projectFolderName(std::string_view projectDir);
};

}  // namespace corvane
