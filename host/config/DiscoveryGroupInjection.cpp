#include "host/config/DiscoveryGroupInjection.h"

namespace corvane::DiscoveryGroupInjection {

DiscoveredGroups injectedGroups(const Config& config) {
    DiscoveredGroups groups;
    for (const ConfigPage& page : config.pages) {
        std::vector<ButtonItem> injected;
        for (const ButtonItem& entry : page.buttons) {
            if (const ButtonGroup* group = entry.group(); group && group->isInjected()) injected.push_back(entry);
        }
        if (!injected.empty()) groups.insert_or_assign(page.id, std::move(injected));
    }
    return groups;
}

void inject(const DiscoveredGroups& groups, Config& config) {
    if (groups.empty()) return;
    for (ConfigPage& page : config.pages) {
        const auto listed = groups.find(page.id);
        if (listed == groups.end()) continue;
        page.buttons.insert(page.buttons.end(), listed->second.begin(), listed->second.end());
    }
}

void strip(const std::set<std::string>& groupIds, Config& config) {
    if (groupIds.empty()) return;
    for (ConfigPage& page : config.pages) {
        std::erase_if(page.buttons, [&](const ButtonItem& entry) {
            const ButtonGroup* group = entry.group();
            return group && groupIds.contains(group->id);
        });
    }
}

}  // namespace corvane::DiscoveryGroupInjection
