#pragma once

#include "core/codec/EnumCoding.h"
#include "core/codec/Record.h"
#include "core/model/AIConfig.h"
#include "core/model/BackgroundConfig.h"
#include "core/model/BrowserTab.h"
#include "core/model/BrowserTabsConfig.h"
#include "core/model/ButtonConfig.h"
#include "core/model/ButtonUpdate.h"
#include "core/model/ConfigManifest.h"
#include "core/model/ConfigPage.h"
#include "core/model/CopyOnWriteList.h"
#include "core/model/DeckSettings.h"
#include "core/model/DockApp.h"
#include "core/model/DockConfig.h"
#include "core/model/GridConfig.h"
#include "core/model/InjectionConfig.h"
#include "core/model/MacSpace.h"
#include "core/model/NavConfig.h"
#include "core/model/SectionType.h"
#include "core/model/ServerConfig.h"
#include "core/model/SpacesConfig.h"
#include "core/model/TitleBarConfig.h"
#include "core/model/UIConfig.h"
#include "core/model/VSCodeConfig.h"
#include "core/model/VSCodeWindow.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class ShownButtonCounts;

// The root of the deck: everything "buttons.yaml" holds except its "discovery" block, which
// is read apart (DiscoveryConfig::decodeFromDeck) and is an unknown key here.
//
// Absent settings blocks stay absent; the `resolved…` accessors of DeckSettings supply each
// block's default, and only a present block (even an empty one) turns its live section on. The live lists
// (dockApps … macSpaces) are filled by the host in the deck it publishes.
//
// Secrets: the "ai" block keeps its access keys, so the codec encoding of a Config (the deck
// file's form) carries them. Nothing bound for a phone may use that encoding: phones get
// `phoneJSON()`, `buildManifest()` and the diff engine's canonical tree, all without them.
struct Config : DeckSettings<Config> {
    // The only deck format the host loads.
    static constexpr std::int64_t supportedVersion = 1;

    std::int64_t version = supportedVersion;
    ServerConfig server = ServerConfig::defaultValue();
    GridConfig grid{};
    std::optional<InjectionConfig> injection{};
    std::optional<BackgroundConfig> background{};
    std::optional<UIConfig> ui{};
    std::optional<DockConfig> dock{};
    std::optional<BrowserTabsConfig> tabs{};
    std::optional<VSCodeConfig> vscode{};
    std::optional<SpacesConfig> spaces{};
    std::optional<AIConfig> ai{};
    std::optional<NavConfig> nav{};
    std::optional<TitleBarConfig> titleBar{};
    // Copies of the deck share their pages until one of them changes a page.
    ConfigPages pages{};
    std::optional<std::vector<DockApp>> dockApps{};
    std::optional<std::vector<BrowserTab>> browserTabs{};
    // Open tabs per browser name.
    std::optional<std::map<std::string, std::int64_t>> browserTabCounts{};
    std::optional<std::vector<VSCodeWindow>> vscodeWindows{};
    std::optional<std::vector<MacSpace>> macSpaces{};
    std::optional<std::vector<SectionType>> sectionOrder{};

    bool operator==(const Config&) const;

    // ---- Pages and buttons

    // The pages whose "visible" is not false, in deck order ("enabled" plays no part).
    std::vector<ConfigPage> resolvedPages() const;
    // The number of buttons every page's ConfigPage::allButtons() lists, hidden pages included.
    std::size_t shownButtonCount() const;
    // Applies a phone's update to the first button (page entry or group member, hidden ones
    // included) whose id is `buttonId`, and returns that button as it now stands; absent, and
    // the deck unchanged, when no button has the id. Group ids are never matched.
    std::optional<ButtonConfig> applyButtonUpdate(std::string_view buttonId, const ButtonUpdate& updates);

    // ---- What phones receive

    // The deck's table of contents: settings and page headers with their visible button
    // counts, without entries or live lists, and without the "ai" block's access keys.
    ConfigManifest buildManifest() const;
    // The same, with the pages' shown-button counts taken from `counts` where it has them.
    ConfigManifest buildManifest(const ShownButtonCounts& counts) const;
    // The manifest's settings, without page headers.
    ConfigManifest manifestSettings() const;
    // The whole deck as JSON for a phone: the codec encoding with the "ai" block's access
    // keys left out.
    JSONValue phoneJSON() const;
    // The "ai" block as phones may see it: without its access keys.
    std::optional<AIConfig> phoneAI() const;
};

template <>
struct codec::Record<Config> {
    static constexpr auto fields = codec::fields(
        codec::required("version", &Config::version),
        codec::defaulted("server", &Config::server, &ServerConfig::defaultValue),
        codec::required("grid", &Config::grid), codec::optional("injection", &Config::injection),
        codec::optional("background", &Config::background), codec::optional("ui", &Config::ui),
        codec::optional("dock", &Config::dock), codec::optional("tabs", &Config::tabs),
        codec::optional("vscode", &Config::vscode), codec::optional("spaces", &Config::spaces),
        codec::optional("ai", &Config::ai), codec::optional("nav", &Config::nav),
        codec::optional("titleBar", &Config::titleBar), codec::required("pages", &Config::pages),
        codec::optional("dockApps", &Config::dockApps), codec::optional("browserTabs", &Config::browserTabs),
        codec::optional("browserTabCounts", &Config::browserTabCounts),
        codec::optional("vscodeWindows", &Config::vscodeWindows), codec::optional("macSpaces", &Config::macSpaces),
        codec::optional("sectionOrder", &Config::sectionOrder));
};

// Compiled once, in Config.cpp.
extern template struct codec::RecordCoding<Config>;

}  // namespace corvane
