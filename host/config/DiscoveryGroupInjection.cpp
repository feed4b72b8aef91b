#include "host/config/DiscoveryGroupInjection.h"

#include <algorithm>
#include <utility>

namespace corvane::DiscoveryGroupInjection {

namespace {

bool isListedGroup(const ButtonItem& entry, const std::set<std::string>& groupIds) {
    const ButtonGroup* group = entry.group();
    return group && groupIds.contains(group->id);
}

// Whether stripping the listed groups from `entries` and appending `injected` gives `entries`
// back: they end with `injected`, every one a listed group, and hold no listed group before.
bool keepsEntries(const PageEntries& entries, const DiscoveredEntries& injected,
                  const std::set<std::string>& groupIds) {
    if (injected.size() > entries.size()) return false;
    const auto listed = [&](const ButtonItem& entry) { return isListedGroup(entry, groupIds); };
    const auto tail = entries.end() - static_cast<std::ptrdiff_t>(injected.size());
    return std::ranges::all_of(injected, listed) && std::none_of(entries.begin(), tail, listed) &&
           std::equal(tail, entries.end(), injected.begin());
}

// Strips the listed groups from the page at `place` and appends the page's entries of
// `groups`, writing the page only when that changes its entries.
void replaceAt(std::size_t place, const std::set<std::string>& groupIds, const DiscoveredGroups& groups,
               Config& config) {
    static const DiscoveredEntries noEntries;
    const auto found = groups.find(std::as_const(config.pages)[place].id);
    const DiscoveredEntries& injected = found == groups.end() ? noEntries : found->second;
    if (keepsEntries(std::as_const(config.pages)[place].buttons, injected, groupIds)) return;
    PageEntries& entries = config.pages[place].buttons;
    erase_if(entries, [&](const ButtonItem& entry) { return isListedGroup(entry, groupIds); });
    entries.append(injected);
}

}  // namespace

DiscoveredEntries injectedEntries(const ConfigPage& page) {
    DiscoveredEntries injected;
    for (const ButtonItem& entry : page.buttons) {
        if (const ButtonGroup* group = entry.group(); group && group->isInjected()) injected.push_back(entry);
    }
    return injected;
}

DiscoveredGroups injectedGroups(const Config& config) {
    DiscoveredGroups groups;
    for (const ConfigPage& page : config.pages) {
        DiscoveredEntries injected = injectedEntries(page);
        if (!injected.empty()) groups.insert_or_assign(page.id, std::move(injected));
    }
    return groups;
}

void inject(const DiscoveredGroups& groups, Config& config) {
    if (groups.empty()) return;
    // Only the pages given entries are changed, so the others stay shared with copies of the deck.
    for (std::size_t index = 0; index < config.pages.size(); ++index) {
        const auto listed = groups.find(std::as_const(config.pages)[index].id);
        if (listed == groups.end()) continue;
        // The page shares the entries with the discovered groups.
        config.pages[index].buttons.append(listed->second);
    }
}

void strip(const std::set<std::string>& groupIds, Config& config) {
    if (groupIds.empty()) return;
    const auto listed = [&](const ButtonItem& entry) { return isListedGroup(entry, groupIds); };
    for (std::size_t index = 0; index < config.pages.size(); ++index) {
        if (std::ranges::none_of(std::as_const(config.pages)[index].buttons, listed)) continue;
        erase_if(config.pages[index].buttons, listed);
    }
}

void replace(const std::set<std::string>& groupIds, const DiscoveredGroups& groups, Config& config) {
    for (std::size_t place = 0; place < config.pages.size(); ++place) replaceAt(place, groupIds, groups, config);
}

void replace(const std::set<std::string>& groupIds, const DiscoveredGroups& groups, Config& config,
             const std::vector<std::size_t>& places) {
    for (const std::size_t place : places) replaceAt(place, groupIds, groups, config);
}

}  // namespace corvane::DiscoveryGroupInjection
