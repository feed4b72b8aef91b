#pragma once

#include <set>
#include <string>
#include <vector>

namespace corvane::GroupOrder {

// The order list with its wildcards expanded: each "*" stands, at its place, for every
// available key that the list does not name, sorted by character code; every other entry
// stays, available or not. So without "*" only listed keys are shown, and a key listed twice
// (or a second "*") repeats groups.
std::vector<std::string> expand(const std::vector<std::string>& order, const std::set<std::string>& availableKeys);

}  // namespace corvane::GroupOrder
