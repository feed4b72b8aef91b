/*
 * Checks a whole deck: what decoding makes of absent, null, empty and filled blocks, which errors
 * bad input gives, what is encoded for the deck file and for a phone, and how queries and updates
 * treat its pages. Text that should decode goes through deck, while decodeDeck hands back the
 * result so that an error can be examined. The tests keep stored values apart from resolved ones:
 * a getter may fill in a default for a block that the encoded deck still leaves out.
 */
#include "core/model/Config.h"

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "tests/support/CodingTestSupport.h"
#include "tests/support/DeckTestSupport.h"

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {
namespace {

using codec::DecodingError;
using coding_test::encodedKeys;
using coding_test::jsonText;

// Returns the error as a value, for decks that are meant to fail; deck gives a Config directly and
// suits text that must decode.
std::expected<Config, DecodingError> decodeDeck(std::string_view text) { return coding_test::fromYAML<Config>(text); }
using deck_test::deck;

// Version, grid and pages are required, as the failure table below shows, though pages may be
// empty. Other tests use this deck as a baseline for equality.
constexpr std::string_view minimalDeck = "version: 1\ngrid:\n  columns: 3\npages: []\n";

TEST(ConfigTest, MinimalDeckGetsTheDefaultServerAndNoLiveSections) {
    Config config = deck(minimalDeck);
    EXPECT_EQ(config.server.port, ServerConfig::defaultPort);
    // The order names all five sections although the four live ones are off, so a section's place
    // in it does not mean that the section is enabled.
    EXPECT_EQ(config.resolvedSectionOrder(),
              (std::vector<SectionType>{SectionType::dock, SectionType::tabs, SectionType::vscode, SectionType::spaces,
                                        SectionType::buttons}));
    EXPECT_FALSE(config.dockEnabled() || config.tabsEnabled() || config.vscodeEnabled() || config.spacesEnabled());
    EXPECT_EQ(config.resolvedInjection(), InjectionConfig::defaultValue());
    // The server default is stored while decoding and is therefore written out. The default order
    // and injection are worked out on request and leave no key behind.
    EXPECT_EQ(jsonText(config), R"({"version":1,"server":{"port":9100},"grid":{"columns":3},"pages":[]})");
}

// One deck that must fail. The name becomes part of the test's name, so it has to be unique and
// made of letters, digits or underscores. The path is dotted, and empty when the fault lies at the
// root.
struct RootDecodingCase {
    std::string name;
    std::string yaml;
    DecodingError::Kind kind;
    std::string path;
};

class ConfigRootFailureTest : public testing::TestWithParam<RootDecodingCase> {};

TEST_P(ConfigRootFailureTest, FailsWithTheDecodersError) {
    auto config = decodeDeck(GetParam().yaml);
    // This has to stop the test, because reading error() from an expected that holds a value is
    // undefined.
    ASSERT_FALSE(config) << GetParam().yaml;
    EXPECT_EQ(config.error().kind, GetParam().kind) << config.error().describe();
    EXPECT_EQ(config.error().pathText(), GetParam().path) << config.error().describe();
}

// A missing key is reported at the mapping that lacks it: no grid gives an empty path, and an
// empty server block gives "server" because its port is required. A null or mistyped value is
// reported at its own key. In UnknownSection, apps is the second entry, hence sectionOrder.1, and
// it is DataCorrupted rather than a TypeMismatch because it is text, just not the name of a
// section.
INSTANTIATE_TEST_SUITE_P(
    Decks, ConfigRootFailureTest,
    testing::Values(
        RootDecodingCase{"MissingVersion", "grid: {columns: 3}\npages: []\n", DecodingError::Kind::KeyNotFound, ""},
        RootDecodingCase{"NullVersion", "version: ~\ngrid: {columns: 3}\npages: []\n",
                         DecodingError::Kind::ValueNotFound, "version"},
        RootDecodingCase{"TextVersion", "version: one\ngrid: {columns: 3}\npages: []\n",
                         DecodingError::Kind::TypeMismatch, "version"},
        RootDecodingCase{"EmptyServerBlock", "version: 1\nserver: {}\ngrid: {columns: 3}\npages: []\n",
                         DecodingError::Kind::KeyNotFound, "server"},
        RootDecodingCase{"MissingGrid", "version: 1\npages: []\n", DecodingError::Kind::KeyNotFound, ""},
        RootDecodingCase{"MissingPages", "version: 1\ngrid: {columns: 3}\n", DecodingError::Kind::KeyNotFound, ""},
        RootDecodingCase{"PagesNotAList", "version: 1\ngrid: {columns: 3}\npages: {}\n",
                         DecodingError::Kind::TypeMismatch, "pages"},
        RootDecodingCase{"UnknownSection", "version: 1\ngrid: {columns: 3}\npages: []\nsectionOrder: [dock, apps]\n",
                         DecodingError::Kind::DataCorrupted, "sectionOrder.1"},
        RootDecodingCase{"BadPage", "version: 1\ngrid: {columns: 3}\npages:\n  - label: no id\n    buttons: []\n",
                         DecodingError::Kind::KeyNotFound, "pages.0"},
        RootDecodingCase{"BadSettingsBlock", "version: 1\ngrid: {columns: 3}\nai: {llm: {provider: x}}\npages: []\n",
                         DecodingError::Kind::KeyNotFound, "ai.llm"}),
    [](const testing::TestParamInfo<RootDecodingCase>& info) { return info.param.name; });

TEST(ConfigTest, OnlyAnAbsentServerBlockTakesTheDefaultPort) {
    // A null server counts as absent and gets the default, unlike the empty block in the table
    // above, which fails.
    EXPECT_EQ(deck("version: 1\nserver: ~\ngrid: {columns: 3}\npages: []\n").server.port, 9100);
    EXPECT_EQ(deck("version: 1\nserver: {port: 8080}\ngrid: {columns: 3}\npages: []\n").server.port, 8080);
}

TEST(ConfigTest, AnotherVersionStillDecodes) {
    // Decoding stores the number as it stands and does not refuse one it does not know, so code
    // that depends on the version must compare it itself.
    EXPECT_EQ(deck("version: 2\ngrid: {columns: 3}\npages: []\n").version, 2);
}

TEST(ConfigTest, PresentBlocksAreKeptAsWrittenAndTurnTheirSectionOn) {
    // An empty mapping is a present block with nothing set in it. Presence alone turns a section
    // on, which is why {} and ~ must not be treated alike.
    Config config = deck(R"(version: 1
grid: {columns: 3}
dock: {}
tabs: {}
vscode: {}
spaces: {}
sectionOrder: []
pages: []
)");
    EXPECT_TRUE(config.dockEnabled() && config.tabsEnabled() && config.vscodeEnabled() && config.spacesEnabled());
    EXPECT_EQ(config.resolvedDock(), DockConfig{});
    EXPECT_EQ(config.resolvedDock().resolvedPosition(), DockPosition::top);
    EXPECT_TRUE(config.resolvedDock().resolvedShowLabels());
    // A present block resolves to itself. The default replaces a whole absent block and is not
    // merged into an empty one, so no browser is filled in here.
    EXPECT_EQ(config.resolvedTabs(), BrowserTabsConfig{});
    // An empty list is a choice of no sections and stays empty; the five defaults are for an
    // absent or null key.
    EXPECT_TRUE(config.resolvedSectionOrder().empty());
    EXPECT_EQ(jsonText(config),
              R"({"version":1,"server":{"port":9100},"grid":{"columns":3},"dock":{},"tabs":{},"vscode":{},)"
              R"("spaces":{},"pages":[],"sectionOrder":[]})");
}

TEST(ConfigTest, NullBlocksCountAsAbsentAndResolveToTheirDefaults) {
    Config config = deck("version: 1\ngrid: {columns: 3}\ndock: ~\ntabs: ~\nsectionOrder: ~\npages: []\n");
    EXPECT_FALSE(config.dockEnabled());
    EXPECT_FALSE(config.tabsEnabled());
    EXPECT_EQ(config.resolvedDock(), DockConfig::defaultValue());
    EXPECT_EQ(config.resolvedTabs(), BrowserTabsConfig::defaultValue());
    // Tells the default apart from an empty tabs block, which has no safari setting.
    ASSERT_TRUE(config.resolvedTabs().safari.has_value());
    EXPECT_EQ(config.resolvedSectionOrder().size(), 5u);
}

TEST(ConfigTest, RepeatedSectionsStayRepeated) {
    Config config = deck("version: 1\ngrid: {columns: 3}\nsectionOrder: [dock, dock, buttons]\npages: []\n");
    // The list is not reduced to distinct entries, so code that walks it can meet the same section
    // twice.
    EXPECT_EQ(config.resolvedSectionOrder(),
              (std::vector<SectionType>{SectionType::dock, SectionType::dock, SectionType::buttons}));
}

TEST(ConfigTest, DiscoveryIsNoKeyOfTheDeck) {
    // Config passes over this block as it does an unknown key, so the deck equals one without it.
    // DiscoveryConfig::decodeFromDeck reads the block from the document instead.
    Config config = deck(R"(version: 1
grid: {columns: 3}
discovery:
  providers: [{type: git}]
pages: []
)");
    EXPECT_FALSE(config.phoneJSON().find("discovery"));
    EXPECT_EQ(config, deck(minimalDeck));
}

TEST(ConfigTest, EncodesEveryKeyInDeclarationOrder) {
    // After version, the keys stand in exactly the reverse of the expected order, so the output
    // order cannot have come from the input. A new key of the deck belongs both here and at its
    // place in the list below.
    Config config = deck(R"(version: 1
sectionOrder: [buttons]
macSpaces: [{id: space-1, number: 1, label: "1", isCurrent: true, spaceID: 7, displayUUID: d}]
vscodeWindows: [{id: vscode-0, title: t, projectName: p, windowIndex: 0}]
browserTabCounts: {Safari: 1}
browserTabs: [{id: safari-1-1, url: "https://a", title: A, windowIndex: 1, tabIndex: 1, browser: Safari}]
dockApps: [{id: com.a, label: A, bundleId: com.a, isRunning: true, isPersistent: true}]
pages: []
titleBar: {}
nav: {items: []}
ai: {llm: {provider: p, model: m}}
spaces: {}
vscode: {}
tabs: {}
dock: {}
ui: {}
background: {}
injection: {mode: clipboard, plainText: true, appendNewline: false, cooldownMs: 0}
grid: {columns: 3}
server: {port: 9100}
)");
    EXPECT_EQ(encodedKeys(config), (std::vector<std::string>{"version",
                                                             "server",
                                                             "grid",
                                                             "injection",
                                                             "background",
                                                             "ui",
                                                             "dock",
                                                             "tabs",
                                                             "vscode",
                                                             "spaces",
                                                             "ai",
                                                             "nav",
                                                             "titleBar",
                                                             "pages",
                                                             "dockApps",
                                                             "browserTabs",
                                                             "browserTabCounts",
                                                             "vscodeWindows",
                                                             "macSpaces",
                                                             "sectionOrder"}));
    coding_test::expectYAMLRoundTrip(config);
}

TEST(ConfigTest, JSONFormDecodesStrictly) {
    auto config = coding_test::fromJSON<Config>(R"({"version":1,"grid":{"columns":3},"pages":[]})");
    ASSERT_TRUE(config) << config.error().describe();
    EXPECT_EQ(*config, deck(minimalDeck));
    // A whole number must be written as one: 1.0 is refused where 1 is accepted.
    EXPECT_FALSE(coding_test::fromJSON<Config>(R"({"version":1.0,"grid":{"columns":3},"pages":[]})"));
}

// The id shared occurs twice, first inside the group and then at the top level, to show which one
// an update picks. The page secret is both hidden and disabled while off is only disabled, which
// separates the effects of the two flags.
constexpr std::string_view pagesDeck = R"(version: 1
grid: {columns: 3}
pages:
  - id: main
    buttons:
      - group:
          id: g
          color: "#FF0000"
          buttons:
            - {id: shared, label: member}
            - {id: hidden-member, visible: false}
      - {id: shared, label: top}
      - {id: other}
  - id: secret
    visible: false
    enabled: false
    buttons:
      - {id: s1}
      - {id: s2, visible: false}
  - id: off
    enabled: false
    buttons: []
)";

TEST(ConfigTest, ResolvedPagesDropHiddenPagesButAllButtonsKeepTheirButtons) {
    Config config = deck(pagesDeck);
    std::vector<std::string> visiblePages;
    // Only visibility decides here: off is disabled and still stays in the list.
    for (const ConfigPage& page : config.resolvedPages()) visiblePages.push_back(page.id);
    EXPECT_EQ(visiblePages, (std::vector<std::string>{"main", "off"}));

    std::vector<std::string> buttonIds;
    // This walks the stored pages, so the hidden page secret takes part. Main gives shared, shared
    // and other without hidden-member, secret gives s1 without s2, and off gives nothing. That
    // makes four, and shownButtonCount agrees, so it too counts buttons on hidden pages.
    for (const ConfigPage& page : config.pages) {
        for (const ButtonConfig& button : page.allButtons()) buttonIds.push_back(button.id);
    }
    EXPECT_EQ(buttonIds, (std::vector<std::string>{"shared", "shared", "other", "s1"}));
    EXPECT_EQ(config.shownButtonCount(), buttonIds.size());
    // Flattening puts a group's members where the group stood and marks them with its id, so the
    // first button comes from g.
    EXPECT_EQ(config.pages.front().allButtons().front().groupId, "g");
}

TEST(ConfigTest, ButtonUpdateChangesOnlyTheFirstButtonWithTheId) {
    Config config = deck(pagesDeck);
    // The update works in place, so a copy is taken first to build the expected deck from.
    Config before = config;

    // The search enters a group at its place on the page, so the member labelled member is found
    // before the top-level button with the same id.
    auto changed = config.applyButtonUpdate("shared", ButtonUpdate{.label = "renamed", .count = 3});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->label, "renamed");
    EXPECT_EQ(changed->count, 3);
    EXPECT_FALSE(changed->groupId) << "returned as stored, without the group marks";

    const ButtonGroup& group = *config.pages[0].buttons[0].group();
    EXPECT_EQ(group.buttons[0], *changed);
    EXPECT_EQ(config.pages[0].buttons[1].button()->label, "top");
    Config expected = before;
    // Putting the changed button into the old copy and comparing whole decks would reveal a change
    // made anywhere else.
    expected.pages[0].buttons[0].group()->buttons[0] = *changed;
    EXPECT_EQ(config, expected);
}

TEST(ConfigTest, ButtonUpdateReachesHiddenButtonsAndIgnoresGroupIds) {
    Config config = deck(pagesDeck);
    // The button s2 is hidden, on a hidden page, and allButtons leaves it out. Updates search the
    // stored buttons, so the state of a button can change while it is not shown.
    ASSERT_TRUE(config.applyButtonUpdate("s2", ButtonUpdate{.checked = true}));
    EXPECT_EQ(config.pages[1].buttons[1].button()->checked, true);

    // Taken after the update of s2, so the comparison covers just the two calls that find nothing.
    // An id that belongs to a group matches no button, and such a call returns empty and leaves
    // the deck as it was.
    Config before = config;
    EXPECT_FALSE(config.applyButtonUpdate("g", ButtonUpdate{.label = "x"}));
    EXPECT_FALSE(config.applyButtonUpdate("nowhere", ButtonUpdate{.label = "x"}));
    EXPECT_EQ(config, before);
}

// The access keys of the "ai" block stay in the deck file's form and never reach a phone.
constexpr std::string_view secretDeck = R"(version: 1
grid: {columns: 3}
ai:
  llm: {provider: anthropic, model: m, apiKey: llm-secret-key, temperature: 0.5}
  tts: {provider: openai, apiKey: tts-secret-key, voice: alloy}
pages: []
)";

TEST(ConfigTest, DeckFileEncodingKeepsTheAccessKeys) {
    Config config = deck(secretDeck);
    // This is the form for the deck file, so the keys must survive; writing a deck back without
    // them would lose them.
    std::string json = jsonText(config);
    EXPECT_NE(json.find("llm-secret-key"), std::string::npos);
    EXPECT_NE(json.find("tts-secret-key"), std::string::npos);
    coding_test::expectYAMLRoundTrip(config);
}

TEST(ConfigTest, PhoneJSONLeavesOutTheAccessKeysAndNothingElse) {
    Config config = deck(secretDeck);
    const JSONValue phone = config.phoneJSON();
    std::string text = coding_test::jsonText(phone);
    // One search is for the key's name and one for the values. Both sample values contain
    // secret-key, so the second search covers the two of them.
    EXPECT_EQ(text.find("apiKey"), std::string::npos) << text;
    EXPECT_EQ(text.find("secret-key"), std::string::npos) << text;
    ASSERT_TRUE(phone.find("ai"));
    EXPECT_EQ(coding_test::jsonText(*phone.find("ai")),
              R"({"llm":{"provider":"anthropic","model":"m","temperature":0.5},)"
              R"("tts":{"provider":"openai","voice":"alloy"}})");

    Config withoutAI = deck(minimalDeck);
    // With no ai block there is nothing to leave out: the phone form equals the full encoding, and
    // phoneAI is empty rather than a block without settings.
    EXPECT_EQ(withoutAI.phoneJSON(), codec::encodeJSON(withoutAI));
    EXPECT_FALSE(withoutAI.phoneAI());
}

}  // namespace
}  // namespace corvane
