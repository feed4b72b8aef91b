#pragma once

#include "core/codec/EnumCoding.h"
#include "core/model/BackgroundConfig.h"
#include "core/model/BrowserTabsConfig.h"
#include "core/model/DockConfig.h"
#include "core/model/InjectionConfig.h"
#include "core/model/SectionType.h"
#include "core/model/SpacesConfig.h"
#include "core/model/TitleBarConfig.h"
#include "core/model/UIConfig.h"
#include "core/model/VSCodeConfig.h"

#include <vector>

namespace corvane {

// The resolved settings of a deck, which the deck and its manifest both offer from the settings
// blocks they both hold (`Deck` is the record that derives from this). A present block is
// returned as it is, even when empty; an absent one gives its block's default, and only a
// present block turns its live section on.
template <class Deck>
class DeckSettings {
public:
    // "sectionOrder" as written (an empty list stays empty), else dock, tabs, vscode, spaces, buttons.
    std::vector<SectionType> resolvedSectionOrder() const {
        if (deck().sectionOrder) return *deck().sectionOrder;
        auto cases = codec::allCases<SectionType>();
        return {cases.begin(), cases.end()};
    }
    InjectionConfig resolvedInjection() const { return deck().injection.value_or(InjectionConfig::defaultValue()); }
    BackgroundConfig resolvedBackground() const { return deck().background.value_or(BackgroundConfig::defaultValue()); }
    UIConfig resolvedUI() const { return deck().ui.value_or(UIConfig::defaultValue()); }
    TitleBarConfig resolvedTitleBar() const { return deck().titleBar.value_or(TitleBarConfig::defaultValue()); }
    DockConfig resolvedDock() const { return deck().dock.value_or(DockConfig::defaultValue()); }
    BrowserTabsConfig resolvedTabs() const { return deck().tabs.value_or(BrowserTabsConfig::defaultValue()); }
    VSCodeConfig resolvedVSCode() const { return deck().vscode.value_or(VSCodeConfig::defaultValue()); }
    SpacesConfig resolvedSpaces() const { return deck().spaces.value_or(SpacesConfig::defaultValue()); }

    bool dockEnabled() const { return deck().dock.has_value(); }
    bool tabsEnabled() const { return deck().tabs.has_value(); }
    bool vscodeEnabled() const { return deck().vscode.has_value(); }
    bool spacesEnabled() const { return deck().spaces.has_value(); }

    bool operator==(const DeckSettings&) const = default;

private:
    const Deck& deck() const { return static_cast<const Deck&>(*this); }
};

}  // namespace corvane
