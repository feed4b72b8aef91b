#include "host/discovery/GroupOrder.h"

#include <string_view>

namespace corvane::GroupOrder {
namespace {

constexpr std::string_view wildcard = "*";

}  // namespace

std::vector<std::string> expand(const std::vector<std::string>& order, const std::set<std::string>& availableKeys) {
    std::set<std::string> explicitKeys;
    for (const std::string& entry : order) {
        if (entry != wildcard) explicitKeys.insert(entry);
    }
    std::vector<std::string> expanded;
    for (const std::string& entry : order) {
        if (entry != wildcard) {
            expanded.push_back(entry);
            continue;
        }
        // std::set orders by byte, which for UTF-8 is the order of character codes.
        for (const std::string& key : availableKeys) {
            if (!explicitKeys.contains(key)) expanded.push_back(key);
        }
    }
    return expanded;
}

}  // namespace corvane::GroupOrder
