/*
 * Checks the manifest built from a deck: a summary that carries the deck's settings and page
 * headers but replaces each page's buttons by a count. Decks are written as YAML, turned into a
 * Config and then into a manifest, which is compared directly or as JSON. ShownButtonCounts keeps
 * page counts between edits, and its results are held against a manifest built from scratch. The
 * remaining tests cover fallbacks, count updates and the rules for navigation and decoding.
 */
#include "core/model/ConfigManifest.h"

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "core/model/Config.h"
#include "core/model/ShownButtonCounts.h"
#include "tests/support/CodingTestSupport.h"
#include "tests/support/DeckTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {
namespace {

using coding_test::jsonText;

using deck_test::deck;

// The deck names no server, yet the output has port 9100: the server block is required in a
// manifest and is filled with its default. Other absent settings are left out of the JSON instead
// of appearing as null.
TEST(ConfigManifestTest, DeckWithoutSettingsGivesOnlyTheRequiredKeys) {
    ConfigManifest manifest = deck("version: 1\ngrid: {columns: 3}\npages: [{id: p, buttons: []}]\n").buildManifest();
    EXPECT_EQ(jsonText(manifest),
              R"({"version":1,"server":{"port":9100},"grid":{"columns":3},"pages":[{"id":"p","buttonCount":0}]})");
}

// Sets the optional blocks together so that one encoding shows the full key order. The order
// belongs to the manifest, not to the deck: the deck lists dock before ai, the manifest writes it
// after titleBar.
TEST(ConfigManifestTest, CopiesEverySettingUnresolvedInItsOwnKeyOrder) {
    Config config = deck(R"(version: 1
server: {port: 9300}
grid: {columns: 5, buttonShape: circle}
injection: {mode: keystrokes, plainText: false, appendNewline: true, cooldownMs: 100}
background: {style: animated}
ui: {compact: true}
dock: {}
tabs: {chrome: {title: true}}
vscode: {showFullPaths: true}
spaces: {labels: {"1": Mail}}
ai: {llm: {provider: ollama, model: llama, baseURL: "http://localhost:11434"}}
nav: {items: [{id: n, label: N, behavior: page, page: p}]}
titleBar: {hideStatusIcon: true}
pages:
  - id: p
    label: P
    type: grid
    triggers: [{type: wifi, ssid: Home}]
    triggerMatch: all
    chrome: [spaces]
    sortOrder: alpha
    visible: true
    enabled: false
    transcriptions: [{buttonId: b, entries: []}]
    buttons: [{id: b, label: B}]
dockApps: [{id: com.a, label: A, bundleId: com.a, isRunning: true, isPersistent: true}]
sectionOrder: [spaces, buttons]
)");
    ConfigManifest manifest = config.buildManifest();
    EXPECT_EQ(manifest.server, config.server);
    EXPECT_EQ(manifest.grid, config.grid);
    EXPECT_EQ(manifest.injection, config.injection);
    // An empty block in the deck stays a present, empty DockConfig. It is not dropped and not
    // replaced by the default one, because presence alone turns the dock on.
    EXPECT_EQ(manifest.dock, DockConfig{});
    EXPECT_EQ(manifest.tabs, config.tabs);
    EXPECT_EQ(manifest.ai, config.ai);
    EXPECT_EQ(manifest.nav, config.nav);
    EXPECT_EQ(manifest.sectionOrder, config.sectionOrder);

    JSONValue encoded = codec::encodeJSON(manifest);
    // The deck's dockApps key does not appear in this list: it is not carried into the manifest.
    EXPECT_EQ(coding_test::encodedKeys(manifest),
              (std::vector<std::string>{"version", "server", "grid", "injection", "background", "ui", "ai", "nav",
                                        "titleBar", "dock", "tabs", "vscode", "spaces", "sectionOrder", "pages"}));
    // The page header loses its transcriptions and its buttons; a single buttonCount at the end
    // stands in for them.
    EXPECT_EQ(coding_test::jsonText(encoded.find("pages")->asArray().at(0)),
              R"({"id":"p","label":"P","type":"grid","triggers":[{"type":"wifi","ssid":"Home"}],)"
              R"("triggerMatch":"all","chrome":["spaces"],"sortOrder":"alpha","visible":true,"enabled":false,)"
              R"("buttonCount":1})");

    // Decoding what was encoded must give an equal manifest, so a field handled on only one side
    // of the codec would fail here.
    auto decoded = codec::decodeJSON<ConfigManifest>(encoded);
    ASSERT_TRUE(decoded) << decoded.error().describe();
    EXPECT_EQ(*decoded, manifest);
}

// The AI block is the one setting that is not copied as it stands: the access keys of both the llm
// and the tts part are removed first.
TEST(ConfigManifestTest, LeavesOutTheAccessKeysOfTheAIBlock) {
    Config config = deck(R"(version: 1
grid: {columns: 3}
ai:
  llm: {provider: anthropic, model: m, apiKey: llm-secret-key}
  tts: {provider: openai, apiKey: tts-secret-key}
pages: []
)");
    ConfigManifest manifest = config.buildManifest();
    ASSERT_TRUE(manifest.ai);
    EXPECT_EQ(*manifest.ai, config.ai->withoutSecrets());
    // Searching the whole text for the key name catches a key left in either part, whatever its
    // value.
    EXPECT_EQ(jsonText(manifest).find("apiKey"), std::string::npos);
}

// A button counts when it and the group around it are not hidden; a missing visible flag means
// visible. Groups add their shown members, not themselves. The page's own visibility does not
// affect its count.
TEST(ConfigManifestTest, CountsTheButtonsAPageShows) {
    ConfigManifest manifest = deck(R"(version: 1
grid: {columns: 3}
pages:
  - id: nothing-shown
    buttons:
      - group:
          id: g
          visible: false
          buttons: [{id: a}, {id: b}, {id: c}]
      - {id: d, visible: false}
  - id: hidden
    visible: false
    buttons:
      - {id: e}
      - group:
          id: h
          buttons: [{id: f}, {id: g1, visible: false}, {id: g2}]
      - {id: i, visible: true}
)")
                                  .buildManifest();
    ASSERT_EQ(manifest.pages.size(), 2u);
    // The hidden group takes its three buttons out together, and d is hidden itself, which leaves
    // 0.
    EXPECT_EQ(manifest.pages[0].buttonCount, 0);
    // e gives 1, the group gives 2 because g1 is hidden, and i gives 1, so the sum is 4. Counting
    // the group as a single item would give 3.
    EXPECT_EQ(manifest.pages[1].buttonCount, 4);
    EXPECT_EQ(manifest.pages[1].visible, false);
    // resolvedPages drops the hidden page but keeps the visible one, even though it shows no
    // buttons.
    ASSERT_EQ(manifest.resolvedPages().size(), 1u);
    EXPECT_EQ(manifest.resolvedPages()[0].id, "nothing-shown");
}

TEST(ConfigManifestTest, KeptCountsAreCountedAgainForEveryPageAnEditReplaced) {
    const Config before = deck(R"(version: 1
grid: {columns: 3}
pages:
  - {id: one, buttons: [{id: a}, {id: b}]}
  - {id: two, buttons: [{id: c}]}
)");
    // With empty earlier counts there is nothing to reuse, so both pages are counted here.
    const ShownButtonCounts counted(before, ShownButtonCounts{});
    // The copy is edited while before stays as it was. Page two gets a second button and page
    // three is new; page one is untouched, so its kept count still holds.
    Config after = before;
    after.pages[1].buttons.push_back(ButtonItem{ButtonConfig{.id = "d"}});
    after.pages.push_back(ConfigPage{.id = "three", .buttons = {ButtonItem{ButtonConfig{.id = "e"}}}});
    // Receives the earlier counts along with the edited deck. A stale count for page two would
    // show as 1 instead of 2 in the last check.
    const ShownButtonCounts recounted(after, counted);

    EXPECT_EQ(before.buildManifest(counted), before.buildManifest());
    EXPECT_EQ(after.buildManifest(recounted), after.buildManifest());
    EXPECT_EQ(after.buildManifest(recounted).pages[1].buttonCount, 2);
}

// Advancing a kept manifest to a deck made from its own gives what building the new deck's
// manifest whole and comparing the counts gives, whatever the new deck changed.
TEST(ConfigManifestTest, AdvancingAKeptManifestEqualsBuildingItWhole) {
    const Config before = deck(R"(version: 1
grid: {columns: 3}
pages:
  - {id: one, buttons: [{id: a}, {id: b}]}
  - {id: two, label: Two, buttons: [{id: c}]}
  - {id: three, buttons: [{id: d}, {id: e, visible: false}]}
)");
    // The edits come from a shared list, and the trace names the one being tried when a check
    // fails. Each must leave at least one page, because pages[0] is used further down.
    for (const auto& [what, edit] : deck_test::everyKindOfDeckEdit()) {
        SCOPED_TRACE(what);
        Config after = before;
        edit(after);
        // Made anew for every edit, since advance changes both the counts and the manifest it is
        // given.
        ShownButtonCounts counts(before, ShownButtonCounts{});
        ConfigManifest manifest = before.buildManifest();
        // Moves the manifest in place from before to after and returns the counts that differ. The
        // result has to match both a freshly built manifest and the comparison of the two full
        // builds.
        const auto changes = counts.advance(manifest, after);
        EXPECT_EQ(manifest, after.buildManifest());
        EXPECT_EQ(changes, after.buildManifest().buttonCountChanges(before.buildManifest()));

        // The counts are the new deck's: the next deck is advanced to from there.
        Config next = after;
        // A second step from the advanced state exposes counts that were left at the old deck,
        // which the first step alone would not show.
        next.pages[0].buttons.push_back(ButtonItem{ButtonConfig{.id = "y"}});
        const auto nextChanges = counts.advance(manifest, next);
        EXPECT_EQ(manifest, next.buildManifest());
        EXPECT_EQ(nextChanges, next.buildManifest().buttonCountChanges(after.buildManifest()));
    }
}

// Absent chrome and chrome with an empty row list both mean that nothing is shown; one listed
// section or a plain true is enough to show it.
TEST(ConfigManifestTest, PageHeaderAccessors) {
    PageManifest page{.id = "p"};
    EXPECT_FALSE(page.showChrome());
    EXPECT_TRUE(page.isVisible());
    EXPECT_TRUE(page.isEnabled());
    EXPECT_EQ(page.pageType(), PageType::buttons);
    page.chrome = PageChrome::fromRows({});
    EXPECT_FALSE(page.showChrome());
    page.chrome = PageChrome{SectionType::dock};
    EXPECT_TRUE(page.showChrome());
    page.chrome = PageChrome(true);
    EXPECT_TRUE(page.showChrome());
    page.type = "list";
    EXPECT_EQ(page.pageType(), PageType::list);
    // Page types are matched by exact case, so "List" is unknown and falls back to buttons, just
    // like an absent type.
    page.type = "List";
    EXPECT_EQ(page.pageType(), PageType::buttons);
}

// Absent settings resolve to the defaults, while present ones are kept even when empty.
TEST(ConfigManifestTest, ResolvedSettingsFallBackLikeTheDecks) {
    ConfigManifest manifest;
    EXPECT_EQ(manifest.resolvedDock(), DockConfig::defaultValue());
    EXPECT_EQ(manifest.resolvedTabs(), BrowserTabsConfig::defaultValue());
    EXPECT_EQ(manifest.resolvedTitleBar(), TitleBarConfig::defaultValue());
    EXPECT_EQ(manifest.resolvedSectionOrder().size(), 5u);
    EXPECT_FALSE(manifest.dockEnabled());
    // An empty dock block is enough to enable the dock, and it resolves to itself rather than to
    // the default.
    manifest.dock = DockConfig{};
    manifest.sectionOrder = std::vector<SectionType>{};
    EXPECT_TRUE(manifest.dockEnabled());
    EXPECT_EQ(manifest.resolvedDock(), DockConfig{});
    // An empty section order is a choice of no sections; it does not bring back the five default
    // ones.
    EXPECT_TRUE(manifest.resolvedSectionOrder().empty());
}

// Builds a manifest with just page ids and counts; the other fields keep their default values.
ConfigManifest manifestWithCounts(const std::vector<std::pair<std::string, std::int64_t>>& counts) {
    ConfigManifest manifest;
    for (const auto& [id, count] : counts) manifest.pages.push_back(PageManifest{.id = id, .buttonCount = count});
    return manifest;
}

using Counts = std::map<std::string, std::int64_t>;

TEST(ConfigManifestTest, ButtonCountChangesReportNewAndChangedPagesOnly) {
    ConfigManifest previous = manifestWithCounts({{"a", 3}, {"b", 5}});
    // Page a is unchanged and left out, b went from 5 to 6, and c is reported although its count
    // is 0 because it is new.
    EXPECT_EQ(manifestWithCounts({{"a", 3}, {"b", 6}, {"c", 0}}).buttonCountChanges(previous),
              (Counts{{"b", 6}, {"c", 0}}));
    // Page b has disappeared, but removals are not reported, so a receiver of the changes cannot
    // learn of them this way.
    EXPECT_EQ(manifestWithCounts({{"a", 3}}).buttonCountChanges(previous), Counts{});
    // Without a previous manifest each page counts as new.
    EXPECT_EQ(manifestWithCounts({{"a", 3}, {"b", 5}}).buttonCountChanges(std::nullopt), (Counts{{"a", 3}, {"b", 5}}));
}

// Bad entries are skipped without an error: a negative count keeps the old value, and an unknown
// id does not create a page.
TEST(ConfigManifestTest, UpdatingButtonCountsIgnoresNegativeCountsAndUnknownPages) {
    ConfigManifest manifest = manifestWithCounts({{"a", 3}, {"b", 5}});
    EXPECT_EQ(manifest.updatingButtonCounts({{"a", -1}}), manifest);
    EXPECT_EQ(manifest.updatingButtonCounts({{"x", 4}}), manifest);
    EXPECT_EQ(manifest.updatingButtonCounts({}), manifest);
    EXPECT_EQ(manifest.updatingButtonCounts({{"a", 4}}), manifestWithCounts({{"a", 4}, {"b", 5}}));
    // Page a is still 3 here although the line above set it to 4: the updating methods return a
    // changed copy and leave the manifest itself alone. Zero is a valid count.
    EXPECT_EQ(manifest.updatingButtonCount("b", 0), manifestWithCounts({{"a", 3}, {"b", 0}}));
}

NavItem navItem(NavBehavior behavior, std::optional<std::string> page) {
    NavItem item;
    item.id = "n";
    item.label = "N";
    item.behavior = behavior;
    item.page = std::move(page);
    return item;
}

NavConfig navWith(std::vector<NavItem> items) {
    NavConfig nav;
    nav.items = std::move(items);
    return nav;
}

// The answer is true only when there is at least one item and each opens a page that exists and is
// visible. A missing nav and one without items both give false.
TEST(ConfigManifestTest, NavListsOnlyPagesWhenEveryItemOpensAVisiblePage) {
    ConfigManifest manifest = manifestWithCounts({{"a", 1}, {"b", 1}, {"hidden", 1}});
    // Index 2 is the page called "hidden"; its id has no effect, only this flag does.
    manifest.pages[2].visible = false;

    EXPECT_FALSE(manifest.navListsOnlyPages(std::nullopt));
    EXPECT_FALSE(manifest.navListsOnlyPages(NavConfig{}));
    EXPECT_TRUE(
        manifest.navListsOnlyPages(navWith({navItem(NavBehavior::page, "a"), navItem(NavBehavior::page, "b")})));
    // One item of another behaviour spoils the result, even though it names the visible page b.
    for (NavBehavior other : {NavBehavior::sheet, NavBehavior::menu, NavBehavior::button}) {
        EXPECT_FALSE(manifest.navListsOnlyPages(navWith({navItem(NavBehavior::page, "a"), navItem(other, "b")})));
    }
    // These three lists each hold a single page item that fails for its own reason: the page is
    // hidden, does not exist, or is not named.
    EXPECT_FALSE(manifest.navListsOnlyPages(navWith({navItem(NavBehavior::page, "hidden")})));
    EXPECT_FALSE(manifest.navListsOnlyPages(navWith({navItem(NavBehavior::page, "missing")})));
    EXPECT_FALSE(manifest.navListsOnlyPages(navWith({navItem(NavBehavior::page, std::nullopt)})));
}

// Each text breaks one rule: the first four lack version, server, grid and pages in turn, the next
// two lack a page's buttonCount and id, and the last gives the count as a string. A missing server
// is refused here, although a deck without one gets a default.
TEST(ConfigManifestTest, DecodingRequiresTheCoreKeys) {
    for (std::string_view text : {
             R"({"server":{"port":1},"grid":{"columns":3},"pages":[]})",
             R"({"version":1,"grid":{"columns":3},"pages":[]})",
             R"({"version":1,"server":{"port":1},"pages":[]})",
             R"({"version":1,"server":{"port":1},"grid":{"columns":3}})",
             R"({"version":1,"server":{"port":1},"grid":{"columns":3},"pages":[{"id":"p"}]})",
             R"({"version":1,"server":{"port":1},"grid":{"columns":3},"pages":[{"buttonCount":1}]})",
             R"({"version":1,"server":{"port":1},"grid":{"columns":3},"pages":[{"id":"p","buttonCount":"1"}]})",
         }) {
        EXPECT_FALSE(coding_test::fromJSON<ConfigManifest>(text)) << text;
    }
}

}  // namespace
}  // namespace corvane
