/*
 * Builds the ids of discovered groups and buttons and takes them apart again. Parts are joined as
 * they are, without escaping hyphens, so the splitting functions need the provider id, and for
 * buttons the group key, to know where a part ends. Both directions must keep the same layout.
 */
#include "host/discovery/DiscoveryIds.h"

#include <cstddef>

namespace corvane::DiscoveryIds {
namespace {

constexpr std::string_view buttonPrefix = "discovery-";

// `text` without its first `count` characters (code points; none left when it is shorter).
std::string_view dropCharacters(std::string_view text, std::size_t count) {
    // Counts in UTF-8 lead bytes, so the cut never lands inside a well-formed character.
    std::size_t position = 0;
    while (count > 0 && position < text.size()) {
        ++position;
        // Continuation bytes belong to the character just passed.
        while (position < text.size() && (static_cast<unsigned char>(text[position]) & 0xC0) == 0x80) ++position;
        --count;
    }
    return text.substr(position);
}

// Bytes of the form 10xxxxxx continue a character and are not counted: "né" has three bytes but
// gives 2.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return count;
}

}  // namespace

std::string groupId(std::string_view providerId, std::string_view groupKey) {
    std::string id;
    id.reserve(providerId.size() + 1 + groupKey.size());
    id.append(providerId).append("-").append(groupKey);
    return id;
}

std::string buttonId(std::string_view providerId, std::string_view groupKey, std::string_view itemName) {
    std::string id;
    id.reserve(buttonPrefix.size() + providerId.size() + groupKey.size() + itemName.size() + 2);
    id.append(buttonPrefix).append(providerId).append("-").append(groupKey).append("-").append(itemName);
    return id;
}

// The size check comes first so that the index stays in range. The hyphen check keeps "github-x"
// from matching "git", while "git-" matches with an empty key.
bool belongsToProvider(std::string_view groupId, std::string_view providerId) {
    return groupId.size() > providerId.size() && groupId.starts_with(providerId) && groupId[providerId.size()] == '-';
}

// For "main-x" and the provider "git" the fallback drops 3 + 1 characters and returns "-x".
std::string groupKey(std::string_view groupId, std::string_view providerId) {
    if (belongsToProvider(groupId, providerId)) return std::string(groupId.substr(providerId.size() + 1));
    // Not one of the provider's ids (the tables hold none such): drop as many characters.
    return std::string(dropCharacters(groupId, characterCount(providerId) + 1));
}

std::string itemId(std::string_view buttonId, std::string_view providerId, std::string_view groupKey) {
    // An empty item name leaves the prefix with its closing hyphen, as in "discovery-git-branch-",
    // so hyphens within the item name survive. The call is qualified because the parameter hides
    // the function.
    const std::string prefix = DiscoveryIds::buttonId(providerId, groupKey, "");
    if (buttonId.starts_with(prefix)) return std::string(buttonId.substr(prefix.size()));
    return std::string(buttonId);
}

}  // namespace corvane::DiscoveryIds
