#pragma once

#include <string>
#include <string_view>

// The identifiers of discovered groups and buttons, which the configuration service, the
// phone link and the coordinator rely on:
// - group id: provider id, "-", group key (provider "git", key "branch": "git-branch");
// - button id: "discovery-", provider id, "-", group key, "-", item name
//   ("discovery-git-branch-main").
// The provider id is the entry's resolved id (its "id", else its "type").
namespace corvane::DiscoveryIds {

std::string groupId(std::string_view providerId, std::string_view groupKey);
std::string buttonId(std::string_view providerId, std::string_view groupKey, std::string_view itemName);

// Whether a group id is one of the provider's: it begins with the provider id and "-".
bool belongsToProvider(std::string_view groupId, std::string_view providerId);

// The group key of one of the provider's group ids: what follows the provider id and "-".
std::string groupKey(std::string_view groupId, std::string_view providerId);

// The item id of a button id: what follows the group's button id prefix, or the whole
// button id when it does not have that prefix.
std::string itemId(std::string_view buttonId, std::string_view providerId, std::string_view groupKey);

}  // namespace corvane::DiscoveryIds
