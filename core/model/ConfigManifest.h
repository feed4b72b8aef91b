#pragma once

#include "core/codec/EnumCoding.h"
#include "core/codec/Record.h"
#include "core/model/AIConfig.h"
#include "core/model/BackgroundConfig.h"
#include "core/model/BrowserTabsConfig.h"
#include "core/model/DeckSettings.h"
#include "core/model/DockConfig.h"
#include "core/model/GridConfig.h"
#include "core/model/InjectionConfig.h"
#include "core/model/NavConfig.h"
#include "core/model/PageChrome.h"
#include "core/model/PageType.h"
#include "core/model/SectionType.h"
#include "core/model/ServerConfig.h"
#include "core/model/SpacesConfig.h"
#include "core/model/TitleBarConfig.h"
#include "core/model/Trigger.h"
#include "core/model/UIConfig.h"
#include "core/model/VSCodeConfig.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

struct ConfigPage;

// One page as the manifest lists it: the page's own settings, copied as written, and the
// number of buttons the page shows.
struct PageManifest {
    std::string id{};
    std::optional<std::string> label{};
    // Raw layout text; see pageType().
    std::optional<std::string> type{};
    std::optional<std::vector<Trigger>> triggers{};
    std::optional<std::string> triggerMatch{};
    std::optional<PageChrome> chrome{};
    std::optional<std::string> sortOrder{};
    std::optional<bool> visible{};
    std::optional<bool> enabled{};
    // Visible top-level buttons plus visible members of visible groups.
    std::int64_t buttonCount = 0;

    bool operator==(const PageManifest&) const = default;

    // The header of `page`, showing `shownButtons` buttons.
    static PageManifest of(const ConfigPage& page, std::size_t shownButtons);

    bool isVisible() const { return visible.value_or(true); }
    bool isEnabled() const { return enabled.value_or(true); }
    bool showChrome() const { return chrome && chrome->showsAnyRow(); }
    // "list" gives a list; anything else, or nothing, a grid of buttons.
    PageType pageType() const;
};

// The deck's table of contents, the first deck message a phone receives: the global settings
// and one header per page (hidden pages included), but no page entries, no transcriptions and
// no live lists. Built by Config::buildManifest(), which also leaves out the "ai" block's
// access keys. Settings are copied unresolved; DeckSettings resolves them as for the deck.
struct ConfigManifest : DeckSettings<ConfigManifest> {
    std::int64_t version = 0;
    ServerConfig server = ServerConfig::defaultValue();
    GridConfig grid{};
    std::optional<InjectionConfig> injection{};
    std::optional<BackgroundConfig> background{};
    std::optional<UIConfig> ui{};
    std::optional<AIConfig> ai{};
    std::optional<NavConfig> nav{};
    std::optional<TitleBarConfig> titleBar{};
    std::optional<DockConfig> dock{};
    std::optional<BrowserTabsConfig> tabs{};
    std::optional<VSCodeConfig> vscode{};
    std::optional<SpacesConfig> spaces{};
    std::optional<std::vector<SectionType>> sectionOrder{};
    std::vector<PageManifest> pages{};

    bool operator==(const ConfigManifest&) const;

    // ---- Counts

    // Page id → count for every page that is new or whose count differs from `previous`
    // (every page when there is no previous manifest). Removed pages are not reported.
    std::map<std::string, std::int64_t> buttonCountChanges(const std::optional<ConfigManifest>& previous) const;
    // A copy with the given counts applied to the pages with those ids; negative counts and
    // unknown ids are ignored.
    ConfigManifest updatingButtonCounts(const std::map<std::string, std::int64_t>& counts) const;
    ConfigManifest updatingButtonCount(const std::string& pageID, std::int64_t count) const;

    // True when `nav` has items and every item opens a visible page of this manifest.
    bool navListsOnlyPages(const std::optional<NavConfig>& nav) const;

    // ---- Pages

    // The headers of the visible pages, in order.
    std::vector<PageManifest> resolvedPages() const;
};

template <>
struct codec::Record<PageManifest> {
    static constexpr auto fields = codec::fields(
        codec::required("id", &PageManifest::id), codec::optional("label", &PageManifest::label),
        codec::optional("type", &PageManifest::type), codec::optional("triggers", &PageManifest::triggers),
        codec::optional("triggerMatch", &PageManifest::triggerMatch), codec::optional("chrome", &PageManifest::chrome),
        codec::optional("sortOrder", &PageManifest::sortOrder), codec::optional("visible", &PageManifest::visible),
        codec::optional("enabled", &PageManifest::enabled), codec::required("buttonCount", &PageManifest::buttonCount));
};

template <>
struct codec::Record<ConfigManifest> {
    static constexpr auto fields = codec::fields(
        codec::required("version", &ConfigManifest::version), codec::required("server", &ConfigManifest::server),
        codec::required("grid", &ConfigManifest::grid), codec::optional("injection", &ConfigManifest::injection),
        codec::optional("background", &ConfigManifest::background), codec::optional("ui", &ConfigManifest::ui),
        codec::optional("ai", &ConfigManifest::ai), codec::optional("nav", &ConfigManifest::nav),
        codec::optional("titleBar", &ConfigManifest::titleBar), codec::optional("dock", &ConfigManifest::dock),
        codec::optional("tabs", &ConfigManifest::tabs), codec::optional("vscode", &ConfigManifest::vscode),
        codec::optional("spaces", &ConfigManifest::spaces),
        codec::optional("sectionOrder", &ConfigManifest::sectionOrder),
        codec::required("pages", &ConfigManifest::pages));
};

// Compiled once, in ConfigManifest.cpp.
extern template struct codec::RecordCoding<ConfigManifest>;

}  // namespace corvane
