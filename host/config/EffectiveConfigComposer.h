#pragma once

#include "core/model/BrowserTab.h"
#include "core/model/Config.h"
#include "core/model/ConfigPage.h"
#include "core/model/DockApp.h"
#include "core/model/MacSpace.h"
#include "core/model/SectionType.h"
#include "core/model/VSCodeWindow.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Builds the effective deck (the deck phones see) for each occasion the host composes it on,
// and answers which live section kinds a deck enables and which its pages show. Pure
// functions: each returns a copy of its base deck in which only the server port and the live
// lists (dockApps, browserTabs with browserTabCounts, vscodeWindows, macSpaces) are decided;
// every other field is the base deck's.
//
// The port: once the server runs, the effective deck keeps the port it was started on, so a
// port changed in the deck file takes effect only at the next start of the host.
namespace corvane::EffectiveConfigComposer {

// Freshly loaded live data. An absent list was not loaded; a present empty one was loaded
// and holds nothing.
struct RuntimeSections {
    std::optional<std::vector<DockApp>> dockApps{};
    std::optional<std::vector<BrowserTab>> browserTabs{};
    // Open tabs per browser name; travels with `browserTabs`.
    std::optional<std::map<std::string, std::int64_t>> browserTabCounts{};
    std::optional<std::vector<VSCodeWindow>> vscodeWindows{};
    std::optional<std::vector<MacSpace>> macSpaces{};

    bool operator==(const RuntimeSections&) const = default;
};

// The live kinds whose settings block the deck has (present, whatever it holds); never
// `buttons`.
std::set<SectionType> enabledKinds(const Config& config);
// The enabled kinds that the page's chrome shows; none without chrome.
std::set<SectionType> shownKinds(const ConfigPage& page, const Config& config);
// The same with the deck's section order and enabled kinds worked out once, for many pages.
std::set<SectionType> shownKinds(const ConfigPage& page, const std::vector<SectionType>& order,
                                 const std::set<SectionType>& enabled);
// The kinds shown on any visible page of the deck.
std::set<SectionType> shownKinds(const Config& config);

// At start-up, before the live data is loaded: the configured deck with the Dock apps loaded
// so far (when given), its own port and its own other lists.
Config startupInitial(Config configured, std::optional<std::vector<DockApp>> loadedDockApps);
// At start-up, once the live data is loaded: the deck composed by startupInitial with the
// loaded tabs, VS Code windows and Spaces of the kinds it enables; its Dock apps stay.
Config startupRuntime(Config captured, const RuntimeSections& sections);
// When the configured deck changed: every live list of the previous effective deck carried
// over as it is, none without one; the running port when the server has one (1 or more).
Config configuredChange(Config configured, std::int64_t activePort, const std::optional<Config>& previousEffective);
// After the deck file was reloaded: the freshly loaded Dock apps when the Dock is enabled, the
// previous effective deck's other lists for the kinds still enabled; the running port when
// the server has one (1 or more).
Config reload(Config configured, std::int64_t activePort, std::optional<std::vector<DockApp>> loadedDockApps,
              const std::optional<Config>& previousEffective);
// After a phone's edit was written: the previous effective deck's port and its lists of the
// kinds still enabled.
Config afterEdit(Config configured, const std::optional<Config>& previousEffective);
// The deck with every list the sections hold replaced; tab counts go with the tabs (even
// absent ones).
Config replacingRuntimeSections(const RuntimeSections& sections, Config config);
Config replacingDockApps(std::vector<DockApp> apps, Config config);
Config replacingMacSpaces(std::vector<MacSpace> spaces, Config config);

}  // namespace corvane::EffectiveConfigComposer
