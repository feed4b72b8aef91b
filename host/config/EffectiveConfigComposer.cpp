/*
 * Lays the server port and the live lists over a deck: each composing function takes its base deck
 * by value, changes it in place and returns it. Those given a previous effective deck go through
 * carryLiveLists, which writes every live list, so one it does not carry ends absent even when the
 * base deck had it. The start-up and replacing functions write just the lists they are handed and
 * leave the rest. Where enabled kinds decide, enabledKinds reads them from the deck being
 * composed, not from the previous one.
 */
#include "host/config/EffectiveConfigComposer.h"

#include <array>
#include <type_traits>

namespace corvane::EffectiveConfigComposer {

namespace {

constexpr std::array liveKinds = {SectionType::dock, SectionType::tabs, SectionType::vscode, SectionType::spaces};

// The live lists of `deck` become those of `source` for `kinds` and absent for every other
// kind (all of them when there is no source).
void carryLiveLists(Config& deck, const std::optional<Config>& source, const std::set<SectionType>& kinds) {
    // The member's own type gives the empty value, so one lambda serves lists of different types;
    // for these optional fields that is an absent list, not a present empty one.
    const auto carried = [&](SectionType kind, auto member) {
        return source && kinds.contains(kind) ? (*source).*member : std::remove_cvref_t<decltype(deck.*member)>{};
    };
    deck.dockApps = carried(SectionType::dock, &Config::dockApps);
    deck.browserTabs = carried(SectionType::tabs, &Config::browserTabs);
    deck.browserTabCounts = carried(SectionType::tabs, &Config::browserTabCounts);
    deck.vscodeWindows = carried(SectionType::vscode, &Config::vscodeWindows);
    deck.macSpaces = carried(SectionType::spaces, &Config::macSpaces);
}

// A server that was never started reports port 0 and leaves the deck's own port in place.
void pinActivePort(Config& deck, std::int64_t activePort) {
    if (activePort >= 1) deck.server.port = activePort;
}

}  // namespace

std::set<SectionType> enabledKinds(const Config& config) {
    std::set<SectionType> kinds;
    if (config.dockEnabled()) kinds.insert(SectionType::dock);
    if (config.tabsEnabled()) kinds.insert(SectionType::tabs);
    if (config.vscodeEnabled()) kinds.insert(SectionType::vscode);
    if (config.spacesEnabled()) kinds.insert(SectionType::spaces);
    return kinds;
}

std::set<SectionType> shownKinds(const ConfigPage& page, const std::vector<SectionType>& order,
                                 const std::set<SectionType>& enabled) {
    if (!page.chrome) return {};
    const std::vector<SectionType> rows = page.chrome->rows(order, enabled);
    return {rows.begin(), rows.end()};
}

std::set<SectionType> shownKinds(const ConfigPage& page, const Config& config) {
    return shownKinds(page, config.resolvedSectionOrder(), enabledKinds(config));
}

std::set<SectionType> shownKinds(const Config& config) {
    const std::vector<SectionType> order = config.resolvedSectionOrder();
    const std::set<SectionType> enabled = enabledKinds(config);
    std::set<SectionType> kinds;
    for (const ConfigPage& page : config.pages) {
        if (!page.isVisible()) continue;
        kinds.merge(shownKinds(page, order, enabled));
        // The merged kinds come from `enabled`, so equal sizes mean equal sets and later pages can
        // add nothing. With dock and tabs enabled, a first page showing dock gives 1 of 2 and the
        // loop goes on; a second showing tabs gives 2 of 2 and ends it.
        if (kinds.size() == enabled.size()) break;
    }
    return kinds;
}

Config startupInitial(Config configured, std::optional<std::vector<DockApp>> loadedDockApps) {
    if (loadedDockApps) configured.dockApps = std::move(loadedDockApps);
    return configured;
}

Config startupRuntime(Config captured, const RuntimeSections& sections) {
    const std::set<SectionType> enabled = enabledKinds(captured);
    if (enabled.contains(SectionType::tabs)) {
        // An enabled kind takes its section even when that is absent, which clears the deck's own
        // list; replacingRuntimeSections skips absent sections instead.
        captured.browserTabs = sections.browserTabs;
        captured.browserTabCounts = sections.browserTabCounts;
    }
    if (enabled.contains(SectionType::vscode)) captured.vscodeWindows = sections.vscodeWindows;
    if (enabled.contains(SectionType::spaces)) captured.macSpaces = sections.macSpaces;
    return captured;
}

Config configuredChange(Config configured, std::int64_t activePort, const std::optional<Config>& previousEffective) {
    pinActivePort(configured, activePort);
    // Passes every live kind, so lists of kinds this deck does not enable are carried too, unlike
    // in reload and afterEdit.
    carryLiveLists(configured, previousEffective, {liveKinds.begin(), liveKinds.end()});
    return configured;
}

Config reload(Config configured, std::int64_t activePort, std::optional<std::vector<DockApp>> loadedDockApps,
              const std::optional<Config>& previousEffective) {
    pinActivePort(configured, activePort);
    const std::set<SectionType> enabled = enabledKinds(configured);
    carryLiveLists(configured, previousEffective, enabled);
    // Must follow carryLiveLists, which has just put the previous Dock apps here: with the Dock
    // enabled but nothing loaded, the list ends absent rather than old.
    configured.dockApps = enabled.contains(SectionType::dock) ? std::move(loadedDockApps) : std::nullopt;
    return configured;
}

Config afterEdit(Config configured, const std::optional<Config>& previousEffective) {
    // Without a previous effective deck the edited deck keeps its own port, and its live lists are
    // cleared below.
    if (previousEffective) configured.server.port = previousEffective->server.port;
    carryLiveLists(configured, previousEffective, enabledKinds(configured));
    return configured;
}

Config replacingRuntimeSections(const RuntimeSections& sections, Config config) {
    if (sections.dockApps) config.dockApps = sections.dockApps;
    if (sections.browserTabs) {
        config.browserTabs = sections.browserTabs;
        config.browserTabCounts = sections.browserTabCounts;
    }
    if (sections.vscodeWindows) config.vscodeWindows = sections.vscodeWindows;
    if (sections.macSpaces) config.macSpaces = sections.macSpaces;
    return config;
}

Config replacingDockApps(std::vector<DockApp> apps, Config config) {
    config.dockApps = std::move(apps);
    return config;
}

Config replacingMacSpaces(std::vector<MacSpace> spaces, Config config) {
    config.macSpaces = std::move(spaces);
    return config;
}

}  // namespace corvane::EffectiveConfigComposer
