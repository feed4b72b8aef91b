/*
 * Builds deck values in memory, so tests need no YAML or files. The functions nest: buttons and
 * groups go into pages, pages into a deck, and withLiveLists then adds live data. Enabling a live
 * kind and having data for it are separate steps, which lets a test have one without the other.
 * The builders fill in fixed values, so equal arguments give equal results that tests can compare.
 */
#pragma once

// Small decks built in code for the tests of the shared deck state and its publication.

#include "core/model/Config.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane::host_test {

inline ButtonConfig button(std::string id, std::string label = "Label") {
    ButtonConfig made;
    made.id = std::move(id);
    made.label = std::move(label);
    made.icon = "star";
    return made;
}

// Leaving chrome out gives a page with no chrome value at all, which is distinct from passing
// PageChrome(false).
inline ConfigPage page(std::string id, std::vector<ButtonItem> entries, std::optional<PageChrome> chrome = {}) {
    ConfigPage made;
    made.id = std::move(id);
    made.buttons = std::move(entries);
    made.chrome = std::move(chrome);
    return made;
}

inline ConfigPage hiddenPage(std::string id, std::vector<ButtonItem> entries, std::optional<PageChrome> chrome = {}) {
    ConfigPage made = page(std::move(id), std::move(entries), std::move(chrome));
    made.visible = false;
    return made;
}

// A deck of these pages whose settings blocks enable the given live kinds (empty blocks).
inline Config deck(std::vector<ConfigPage> pages, const std::set<SectionType>& enabled = {}) {
    // An empty settings block is what enables a kind. The live lists stay unset, as for a deck
    // whose data has not been loaded.
    Config made;
    made.pages = std::move(pages);
    if (enabled.contains(SectionType::dock)) made.dock = DockConfig{};
    if (enabled.contains(SectionType::tabs)) made.tabs = BrowserTabsConfig{};
    if (enabled.contains(SectionType::vscode)) made.vscode = VSCodeConfig{};
    if (enabled.contains(SectionType::spaces)) made.spaces = SpacesConfig{};
    return made;
}

// One string serves as id, label and bundle id, so a test can recognize the app by any of them.
inline DockApp dockApp(std::string id) { return DockApp{.id = id, .label = id, .bundleId = id}; }

// The window is fixed at 1 and the browser at Safari, so tabs differ by index alone: browserTab(2)
// is titled "Tab 2".
inline BrowserTab browserTab(std::int64_t tabIndex) {
    return BrowserTab{.id = BrowserTab::runtimeID("Safari", 1, tabIndex),
                      .url = "https://example.org/" + std::to_string(tabIndex),
                      .title = "Tab " + std::to_string(tabIndex),
                      .windowIndex = 1,
                      .tabIndex = tabIndex,
                      .browser = "Safari"};
}

// Title and project name are the same for every index; the id and window index tell two windows
// apart.
inline VSCodeWindow vscodeWindow(std::int64_t index) {
    return VSCodeWindow{
        .id = VSCodeWindow::runtimeID(index), .title = "project", .projectName = "project", .windowIndex = index};
}

inline MacSpace macSpace(std::int64_t number) {
    return MacSpace{.id = MacSpace::runtimeID(number), .number = number, .label = std::to_string(number)};
}

// The ids of a page's entries: buttons and groups, in order.
inline std::vector<std::string> entryIds(const ConfigPage& page) {
    // An entry is either a group or a button, so group() is tested first and button() is
    // dereferenced only when it is null.
    std::vector<std::string> ids;
    for (const ButtonItem& entry : page.buttons) ids.push_back(entry.group() ? entry.group()->id : entry.button()->id);
    return ids;
}

// The live-section kinds.
inline constexpr SectionType dock = SectionType::dock;
inline constexpr SectionType tabs = SectionType::tabs;
inline constexpr SectionType vscode = SectionType::vscode;
inline constexpr SectionType spaces = SectionType::spaces;
inline const std::set<SectionType> allLiveKinds{dock, tabs, vscode, spaces};

// The deck with one entry in each live list (and the Safari tab count).
inline Config withLiveLists(Config config) {
    // All four lists are filled whatever the deck enables. A deck with dock alone enabled still
    // carries a tab, so a test can show that enabling, not the presence of data, decides what is
    // sent.
    config.dockApps = std::vector{dockApp("com.apple.finder")};
    config.browserTabs = std::vector{browserTab(1)};
    config.browserTabCounts = std::map<std::string, std::int64_t>{{"Safari", 1}};
    config.vscodeWindows = std::vector{vscodeWindow(0)};
    config.macSpaces = std::vector{macSpace(1)};
    return config;
}

}  // namespace corvane::host_test
