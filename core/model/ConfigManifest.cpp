/*
 * Builds a deck's table of contents and answers questions about it. buildManifest takes the
 * settings from manifestSettings, then adds one header per page in deck order with its
 * shown-button count. buttonCountChanges compares a manifest with an earlier one, and its result
 * has the form that updatingButtonCounts applies to a copy. Pages are matched by id, not by
 * position, so reordering them alone changes no count.
 */
#include "core/model/ConfigManifest.h"

#include "core/codec/Coding.h"
#include "core/model/Config.h"
#include "core/model/ShownButtonCounts.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_map>

namespace corvane {

template struct codec::RecordCoding<ConfigManifest>;

bool ConfigManifest::operator==(const ConfigManifest&) const = default;

// ---- Building -----------------------------------------------------------------------------

PageManifest PageManifest::of(const ConfigPage& page, std::size_t shownButtons) {
    return PageManifest{
        .id = page.id,
        .label = page.label,
        .type = page.type,
        .triggers = page.triggers,
        .triggerMatch = page.triggerMatch,
        .chrome = page.chrome,
        .sortOrder = page.sortOrder,
        .visible = page.visible,
        .enabled = page.enabled,
        .buttonCount = static_cast<std::int64_t>(shownButtons),
    };
}

ConfigManifest Config::buildManifest() const { return buildManifest(ShownButtonCounts{}); }

ConfigManifest Config::buildManifest(const ShownButtonCounts& counts) const {
    ConfigManifest manifest = manifestSettings();
    manifest.pages.reserve(pages.size());
    for (std::size_t index = 0; index < pages.size(); ++index) {
        const ConfigPage& page = pages[index];
        manifest.pages.push_back(PageManifest::of(page, counts.of(index, page)));
    }
    return manifest;
}

ConfigManifest Config::manifestSettings() const {
    ConfigManifest manifest;
    manifest.version = version;
    manifest.server = server;
    manifest.grid = grid;
    manifest.injection = injection;
    manifest.background = background;
    manifest.ui = ui;
    // The one setting that isn't copied as it stands: phoneAI() leaves out the access keys, which
    // a plain copy of ai would carry into the manifest.
    manifest.ai = phoneAI();
    manifest.nav = nav;
    manifest.titleBar = titleBar;
    manifest.dock = dock;
    manifest.tabs = tabs;
    manifest.vscode = vscode;
    manifest.spaces = spaces;
    manifest.sectionOrder = sectionOrder;
    return manifest;
}

// ---- Page headers -------------------------------------------------------------------------

PageType PageManifest::pageType() const {
    if (type) {
        if (auto layout = codec::enumFromRawText<PageType>(*type)) return *layout;
    }
    return PageType::buttons;
}

// ---- Counts -------------------------------------------------------------------------------

std::map<std::string, std::int64_t> ConfigManifest::buttonCountChanges(
    const std::optional<ConfigManifest>& previous) const {
    // Looked up by the previous manifest's own ids: a deck has many pages and only a few change.
    std::unordered_map<std::string_view, std::int64_t> previousCounts;
    if (previous) {
        previousCounts.reserve(previous->pages.size());
        // The keys are views into the ids held by `previous`, which outlives this map. If an id
        // occurs twice, the later page's count is kept.
        for (const PageManifest& page : previous->pages) previousCounts.insert_or_assign(page.id, page.buttonCount);
    }
    std::map<std::string, std::int64_t> changes;
    for (const PageManifest& page : pages) {
        auto known = previousCounts.find(page.id);
        // A page missing from the earlier manifest is reported even with a count of 0. With a=3,
        // b=5 before and a=3, b=6, c=0 now, the result is b=6, c=0.
        if (known != previousCounts.end() && known->second == page.buttonCount) continue;
        changes.insert_or_assign(page.id, page.buttonCount);
    }
    return changes;
}

ConfigManifest ConfigManifest::updatingButtonCounts(const std::map<std::string, std::int64_t>& counts) const {
    ConfigManifest updated = *this;
    for (PageManifest& page : updated.pages) {
        auto count = counts.find(page.id);
        // Zero is a valid count and is applied. Pages that share an id all receive the same count.
        if (count != counts.end() && count->second >= 0) page.buttonCount = count->second;
    }
    return updated;
}

ConfigManifest ConfigManifest::updatingButtonCount(const std::string& pageID, std::int64_t count) const {
    return updatingButtonCounts({{pageID, count}});
}

// ---- Navigation ---------------------------------------------------------------------------

bool ConfigManifest::navListsOnlyPages(const std::optional<NavConfig>& navigation) const {
    // The empty case needs its own answer, since all_of over no items would return true.
    if (!navigation || navigation->items.empty()) return false;
    auto opensVisiblePage = [this](const NavItem& item) {
        // Rejects an item without a page id before the lookup below dereferences it.
        if (item.behavior != NavBehavior::page || !item.page) return false;
        return std::ranges::any_of(pages,
                                   [&](const PageManifest& page) { return page.isVisible() && page.id == *item.page; });
    };
    return std::ranges::all_of(navigation->items, opensVisiblePage);
}

// ---- Resolved settings --------------------------------------------------------------------

std::vector<PageManifest> ConfigManifest::resolvedPages() const {
    std::vector<PageManifest> visiblePages;
    // A page that doesn't set "visible" is kept; "enabled" isn't consulted.
    std::ranges::copy_if(pages, std::back_inserter(visiblePages), &PageManifest::isVisible);
    return visiblePages;
}

}  // namespace corvane
