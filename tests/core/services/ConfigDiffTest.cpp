/*
 * Checks which changes are found between two decks, and how the records that carry them behave.
 * The deck tests parse YAML, edit a copy and pass both to a helper that returns the diff after
 * holding it against a plain comparison of the two whole trees, so a page wrongly skipped shows up
 * there too. Decks that must give no diff go to the engine directly, because the helper reports a
 * missing diff as a failure. Later tests feed paths and hand-made records straight in, without a
 * deck.
 */
#include "core/services/ConfigDiffEngine.h"

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "tests/support/CodingTestSupport.h"
#include "tests/support/DeckTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {
namespace {

using ConfigDiffEngine::Path;

using deck_test::deck;

// Tests reach into this deck by position and expect paths built from its ids, so its order
// matters: on page 0 the entries a and b sit at 0 and 1 and the group g at 2, and the second nav
// item is the one with a menu. Members left out here, such as color and sectionOrder, show up as
// an add once a test sets them.
constexpr std::string_view baseDeckText = R"(version: 1
grid: {columns: 3}
nav:
  items:
    - {id: home, label: Home, behavior: page, page: main}
    - {id: more, label: More, behavior: menu, menu: [{id: x, label: X, behavior: sheet}]}
pages:
  - id: main
    label: Main
    buttons:
      - {id: a, label: A, context: [selection, clipboard]}
      - {id: b, label: B}
      - group:
          id: g
          label: G
          buttons:
            - {id: m1, label: M1}
            - {id: m2, label: M2}
  - id: second
    buttons:
      - {id: c, label: C}
)";

// The position must hold a plain button, since the result of button() is dereferenced untested.
// Groups take up positions as well: in the base deck b is entry(config, 0, 1), while index 2 is
// the group.
ButtonConfig& entry(Config& config, std::size_t page, std::size_t index) {
    return *config.pages.at(page).buttons.at(index).button();
}

ButtonGroup& group(Config& config, std::size_t page, std::size_t index) {
    return *config.pages.at(page).buttons.at(index).group();
}

// The engine skips pages that are equal as records; its result must equal the plain tree
// comparison of the two whole canonical trees.
void expectSameAsWholeTreeComparison(const Config& oldConfig, const Config& newConfig, const ConfigDiff& diff) {
    auto oldTree = ConfigDiffEngine::canonicalTree(oldConfig);
    auto newTree = ConfigDiffEngine::canonicalTree(newConfig);
    // A config can lack a canonical tree, for instance when it holds an infinite number. The
    // ASSERT leaves this helper alone; the calling test goes on.
    ASSERT_TRUE(oldTree && newTree);
    std::vector<PathChange> expected;
    // The comparison starts at the root, so the path begins empty. It is a working value for the
    // descent, and the last check demands that it is empty again afterwards.
    Path path;
    ConfigDiffEngine::diffTrees(*oldTree, *newTree, path, expected);
    EXPECT_EQ(diff.changes.value_or(std::vector<PathChange>{}), expected);
    EXPECT_TRUE(path.empty());
}

// Runs the engine for tests that expect a diff and adds the checks they have in common. A missing
// diff is recorded with ADD_FAILURE and replaced by an empty record, because the ASSERT macros
// can't be used in a function that returns a value.
ConfigDiff diffOf(const Config& oldConfig, const Config& newConfig) {
    auto diff = ConfigDiffEngine::diff(oldConfig, newConfig);
    if (!diff) {
        ADD_FAILURE() << "no diff";
        return ConfigDiff{};
    }
    EXPECT_EQ(diff->schemaVersion, 1);
    EXPECT_FALSE(diff->pageButtonCounts);
    expectSameAsWholeTreeComparison(oldConfig, newConfig, *diff);
    return *diff;
}

// "op path" per change.
std::vector<std::string> summary(const ConfigDiff& diff) {
    // Keeps the order of the changes, so comparing with Lines checks their sequence as well as
    // their paths. Values are dropped and need a check of their own.
    std::vector<std::string> lines;
    for (const PathChange& change : diff.changes.value_or(std::vector<PathChange>{})) {
        lines.push_back(std::string(codec::rawText(change.op)) + " " + change.path);
    }
    return lines;
}

using Lines = std::vector<std::string>;

// The encoded form of a value without numbers; JSONValue equality ignores member order, so it
// equals the value's canonical tree.
JSONValue encoded(const auto& value) { return codec::encodeJSON(value); }

TEST(ConfigDiffEngineTest, IdenticalDecksGiveAnEmptyDiff) {
    Config config = deck(baseDeckText);
    ConfigDiff diff = diffOf(config, config);
    EXPECT_EQ(diff, ConfigDiff::empty());
    EXPECT_FALSE(diff.hasChanges());
    EXPECT_FALSE(diff.hasManifestAffectingChanges());
    EXPECT_EQ(coding_test::jsonText(codec::encodeJSON(diff)), R"({"schemaVersion":1})");
}

TEST(ConfigDiffEngineTest, LiveListsAreNeverCompared) {
    Config oldConfig = deck(baseDeckText);
    Config newConfig = oldConfig;
    // These lists are set on the new side alone, so comparing them would give changes such as add
    // /dockApps. As diffOf also compares the canonical trees, that comparison must come out empty
    // for them too.
    newConfig.dockApps = std::vector{DockApp{.id = "com.a", .label = "A", .bundleId = "com.a"}};
    newConfig.browserTabs = std::vector{BrowserTab{.id = "safari-1-1", .browser = "Safari"}};
    newConfig.browserTabCounts = std::map<std::string, std::int64_t>{{"Safari", 1}};
    newConfig.vscodeWindows = std::vector{VSCodeWindow{.id = "vscode-0"}};
    newConfig.macSpaces = std::vector{MacSpace{.id = "space-1", .number = 1}};
    EXPECT_EQ(diffOf(oldConfig, newConfig), ConfigDiff::empty());
}

TEST(ConfigDiffEngineTest, DifferentPortsGiveNoDiff) {
    Config oldConfig = deck(baseDeckText);
    Config newConfig = oldConfig;
    newConfig.server.port = 9200;
    // The result is no diff at all, not a change at /server/port, so a caller has to tell this
    // case from an empty diff.
    EXPECT_FALSE(ConfigDiffEngine::diff(oldConfig, newConfig));
}

TEST(ConfigDiffEngineTest, AnotherVersionIsAManifestChange) {
    Config oldConfig = deck(baseDeckText);
    Config newConfig = oldConfig;
    newConfig.version = 2;
    ConfigDiff diff = diffOf(oldConfig, newConfig);
    EXPECT_EQ(summary(diff), Lines{"replace /version"});
    EXPECT_EQ(diff.changes->at(0).value, JSONValue(2));
    EXPECT_TRUE(diff.hasManifestAffectingChanges());
}

TEST(ConfigDiffEngineTest, OneLabelGivesOneReplaceInsideTheButton) {
    Config oldConfig = deck(baseDeckText);
    Config newConfig = oldConfig;
    entry(newConfig, 0, 1).label = "B2";
    ConfigDiff diff = diffOf(oldConfig, newConfig);
    // Entries are addressed by id, so the path names b where the deck has index 1. A button's
    // label leaves the manifest alone, whereas a page's label affects it, as ManifestTest shows.
    EXPECT_EQ(summary(diff), Lines{"replace /pages/main/buttons/b/label"});
    EXPECT_EQ(diff.changes->at(0).value, JSONValue("B2"));
    EXPECT_FALSE(diff.hasManifestAffectingChanges());
}

TEST(ConfigDiffEngineTest, EntryListChangesReplaceTheWholeList) {
    const Config oldConfig = deck(baseDeckText);
    // Three ways to alter the sequence of ids: append one, drop the first, swap two. For the
    // entries of a page even the plain append sends the whole list, where a group would get a
    // single add for its new member.
    std::vector<std::function<void(Config&)>> edits = {
        [](Config& c) { c.pages[0].buttons.push_back(ButtonConfig{.id = "new"}); },
        [](Config& c) { c.pages[0].buttons.erase(c.pages[0].buttons.begin()); },
        [](Config& c) { std::swap(c.pages[0].buttons[0], c.pages[0].buttons[1]); },
    };
    for (const auto& edit : edits) {
        Config newConfig = oldConfig;
        edit(newConfig);
        ConfigDiff diff = diffOf(oldConfig, newConfig);
        EXPECT_EQ(summary(diff), Lines{"replace /pages/main/buttons"});
        EXPECT_EQ(diff.changes->at(0).value, encoded(newConfig.pages[0].buttons));
        EXPECT_TRUE(diff.hasManifestAffectingChanges());
    }
}

TEST(ConfigDiffEngineTest, ReorderedPagesReplaceThePageList) {
    Config oldConfig = deck(baseDeckText);
    Config newConfig = oldConfig;
    std::swap(newConfig.pages[0], newConfig.pages[1]);
    ConfigDiff diff = diffOf(oldConfig, newConfig);
    EXPECT_EQ(summary(diff), Lines{"replace /pages"});
    EXPECT_EQ(diff.changes->at(0).value, encoded(newConfig.pages));
    EXPECT_TRUE(diff.hasManifestAffectingChanges());
}

TEST(ConfigDiffEngineTest, GroupMembersAreAddedAndRemovedByIdAndReorderedWhole) {
    const Config oldConfig = deck(baseDeckText);

    Config added = oldConfig;
    // m3 goes behind m1 and m2, which is where a receiver that appends would put it, so one add is
    // enough. The path runs through the group's id and then the key group, since the entry wraps
    // its group in an object under that key.
    group(added, 0, 2).buttons.push_back(ButtonConfig{.id = "m3", .label = "M3"});
    ConfigDiff addition = diffOf(oldConfig, added);
    EXPECT_EQ(summary(addition), Lines{"add /pages/main/buttons/g/group/buttons/m3"});
    EXPECT_EQ(addition.changes->at(0).value, encoded(ButtonConfig{.id = "m3", .label = "M3"}));
    EXPECT_TRUE(addition.hasManifestAffectingChanges());

    Config removed = oldConfig;
    group(removed, 0, 2).buttons.pop_back();
    ConfigDiff removal = diffOf(oldConfig, removed);
    EXPECT_EQ(summary(removal), Lines{"remove /pages/main/buttons/g/group/buttons/m2"});
    EXPECT_FALSE(removal.changes->at(0).value);
    EXPECT_TRUE(removal.hasManifestAffectingChanges());

    Config reordered = oldConfig;
    // The same two ids in another order can't be expressed by adding or removing, so the list is
    // sent whole.
    std::swap(group(reordered, 0, 2).buttons[0], group(reordered, 0, 2).buttons[1]);
    ConfigDiff reorder = diffOf(oldConfig, reordered);
    EXPECT_EQ(summary(reorder), Lines{"replace /pages/main/buttons/g/group/buttons"});
    EXPECT_TRUE(reorder.hasManifestAffectingChanges());
}

TEST(ConfigDiffEngineTest, KeyedListsGiveRemovalsThenAdditionsThenCommonIdsAscending) {
    Config oldConfig = deck(R"(version: 1
grid: {columns: 3}
pages:
  - id: p
    buttons:
      - group:
          id: g
          buttons: [{id: a}, {id: b}, {id: x, label: X}, {id: y, label: Y}]
)");
    Config newConfig = oldConfig;
    // The old ids are a, b, x, y. Without a and b that leaves x, y, and appending c and d gives x,
    // y, c, d, exactly the new order, so the list is not replaced whole. The new labels of x and y
    // then come last, as changes inside those members.
    group(newConfig, 0, 0).buttons = {ButtonConfig{.id = "x", .label = "X2"}, ButtonConfig{.id = "y", .label = "Y2"},
                                      ButtonConfig{.id = "c"}, ButtonConfig{.id = "d"}};
    EXPECT_EQ(summary(diffOf(oldConfig, newConfig)),
              (Lines{"remove /pages/p/buttons/g/group/buttons/a", "remove /pages/p/buttons/g/group/buttons/b",
                     "add /pages/p/buttons/g/group/buttons/c", "add /pages/p/buttons/g/group/buttons/d",
                     "replace /pages/p/buttons/g/group/buttons/x/label",
                     "replace /pages/p/buttons/g/group/buttons/y/label"}));
}

// A phone removes the ids that went and appends the new ones in the order they come: any
// other change of order sends the whole list, so the phone ends with the host's order.
TEST(ConfigDiffEngineTest, KeyedListsWhoseOrderChangedOtherwiseAreReplacedWhole) {
    const Config oldConfig = deck(R"(version: 1
grid: {columns: 3}
pages:
  - id: p
    buttons:
      - group:
          id: g
          buttons: [{id: a}, {id: b}, {id: x}]
)");
    // The buttons carry nothing but an id, like those in the deck text, so ids kept from the old
    // list have equal contents and add no lines of their own.
    const auto members = [](std::vector<std::string> ids) {
        std::vector<ButtonConfig> buttons;
        for (std::string& id : ids) buttons.push_back(ButtonConfig{.id = std::move(id)});
        return buttons;
    };
    const std::string list = "/pages/p/buttons/g/group/buttons";
    // The old list is a, b, x. A row gets single changes if dropping the lost ids and appending
    // the new ones in ascending order gives the new list: for a, x, n, z, dropping b leaves a, x,
    // and n comes before z. For a, b, x, z, n the additions would arrive as n, z and end up the
    // wrong way round, so the list is replaced.
    const struct {
        std::vector<std::string> ids;
        Lines changes;
    } cases[] = {
        {{"n", "a", "b", "x"}, {"replace " + list}},       // inserted at the front
        {{"a", "n", "b", "x"}, {"replace " + list}},       // inserted after the first
        {{"b", "n", "a", "x", "z"}, {"replace " + list}},  // moved and added
        {{"a", "b", "x", "z", "n"}, {"replace " + list}},  // appended, not in the order sent
        {{"a", "x"}, {"remove " + list + "/b"}},           // removed
        {{"a", "x", "n", "z"}, {"remove " + list + "/b", "add " + list + "/n", "add " + list + "/z"}},
        {{"x", "a"}, {"replace " + list}},  // removed and moved
    };
    for (const auto& change : cases) {
        Config newConfig = oldConfig;
        group(newConfig, 0, 0).buttons = members(change.ids);
        ConfigDiff diff = diffOf(oldConfig, newConfig);
        EXPECT_EQ(summary(diff), change.changes) << change.ids.front();
        if (summary(diff).front().starts_with("replace")) {
            EXPECT_EQ(diff.changes->front().value, encoded(group(newConfig, 0, 0).buttons));
        }
    }
}

TEST(ConfigDiffEngineTest, RepeatedIdsReplaceTheWholeEntryList) {
    Config oldConfig = deck(R"(version: 1
grid: {columns: 3}
pages:
  - id: p
    buttons: [{id: twin, label: One}, {id: twin, label: Two}]
)");
    Config newConfig = oldConfig;
    // Edits the second of two entries that share an id. A path ending in twin/label could mean
    // either of them, so the list is sent whole although its ids and length stay the same.
    entry(newConfig, 0, 1).label = "Three";
    EXPECT_EQ(summary(diffOf(oldConfig, newConfig)), Lines{"replace /pages/p/buttons"});
}

TEST(ConfigDiffEngineTest, ListsWithoutIdsChangeByIndexOnlyWhileTheirLengthStays) {
    const Config oldConfig = deck(baseDeckText);
    Config sameLength = oldConfig;
    // Plain texts have no id, so the position stands in for it: clipboard at index 1 becomes
    // screen, and index 0 gives no change.
    entry(sameLength, 0, 0).context = std::vector<std::string>{"selection", "screen"};
    ConfigDiff elementwise = diffOf(oldConfig, sameLength);
    EXPECT_EQ(summary(elementwise), Lines{"replace /pages/main/buttons/a/context/1"});
    EXPECT_EQ(elementwise.changes->at(0).value, JSONValue("screen"));

    Config longer = oldConfig;
    // Three texts against two: once the lengths differ, the elements are no longer paired by index
    // and the list is replaced.
    entry(longer, 0, 0).context.owned().push_back("screen");
    EXPECT_EQ(summary(diffOf(oldConfig, longer)), Lines{"replace /pages/main/buttons/a/context"});
}

TEST(ConfigDiffEngineTest, MembersOnlyOnOneSideAreAddedOrRemovedAndNewKindsReplaced) {
    const Config oldConfig = deck(baseDeckText);
    Config newConfig = oldConfig;
    entry(newConfig, 0, 0).color = "#FF0000";
    newConfig.pages[0].label.reset();
    newConfig.pages[1].chrome = PageChrome{SectionType::dock};
    newConfig.pages[0].chrome = PageChrome(true);
    ConfigDiff diff = diffOf(oldConfig, newConfig);
    // Members of an object come in key order, buttons before chrome before label, so additions and
    // removals mix here, unlike in a group's list, where removals come first.
    EXPECT_EQ(summary(diff), (Lines{"add /pages/main/buttons/a/color", "add /pages/main/chrome",
                                    "remove /pages/main/label", "add /pages/second/chrome"}));
    EXPECT_FALSE(diff.changes->at(2).value);

    Config flagToList = newConfig;
    // chrome goes from a flag to a list of section names. The two kinds have no parts to pair up,
    // so the member is replaced as a whole.
    flagToList.pages[0].chrome = PageChrome{SectionType::tabs};
    ConfigDiff kindChange = diffOf(newConfig, flagToList);
    EXPECT_EQ(summary(kindChange), Lines{"replace /pages/main/chrome"});
    EXPECT_EQ(kindChange.changes->at(0).value, JSONValue(JSONArray{JSONValue("tabs")}));
    EXPECT_TRUE(kindChange.hasManifestAffectingChanges());
}

TEST(ConfigDiffEngineTest, IdsAreEscapedInPointers) {
    Config oldConfig = deck(R"(version: 1
grid: {columns: 3}
pages:
  - id: p/q
    buttons: [{id: a/b, label: One}, {id: a~b, label: Two}, {id: "a/b~c", label: Three}]
)");
    Config newConfig = oldConfig;
    for (ButtonItem& item : newConfig.pages[0].buttons) item.button()->label += "!";
    ConfigDiff diff = diffOf(oldConfig, newConfig);
    // In a segment a slash is written ~1 and a tilde ~0, so a/b~c becomes a~1b~0c and the slash in
    // an id can't pass for a separator. The changes follow the order of the list here: sorted by
    // id, a/b~c would come before a~b.
    EXPECT_EQ(summary(diff), (Lines{"replace /pages/p~1q/buttons/a~1b/label", "replace /pages/p~1q/buttons/a~0b/label",
                                    "replace /pages/p~1q/buttons/a~1b~0c/label"}));
    EXPECT_EQ(ConfigDiffEngine::pointerSegments(diff.changes->at(2).path),
              (Path{"pages", "p/q", "buttons", "a/b~c", "label"}));
}

TEST(ConfigDiffEngineTest, SettingsAndNavigationChanges) {
    const Config oldConfig = deck(baseDeckText);
    Config newConfig = oldConfig;
    newConfig.nav->items[0].label = "Start";
    newConfig.nav->items[1].menu->at(0).label = "Y";
    newConfig.sectionOrder = std::vector{SectionType::buttons};
    newConfig.grid.columns = 4;
    ConfigDiff diff = diffOf(oldConfig, newConfig);
    EXPECT_EQ(summary(diff), (Lines{"replace /grid/columns", "replace /nav/items/home/label",
                                    "replace /nav/items/more/menu/x/label", "add /sectionOrder"}));
    EXPECT_TRUE(diff.hasManifestAffectingChanges());

    // Starts from the edited deck, not the base, so sectionOrder is present on both sides and its
    // longer list is a replace rather than an add.
    Config reordered = newConfig;
    reordered.sectionOrder = std::vector{SectionType::buttons, SectionType::dock};
    std::swap(reordered.nav->items[0], reordered.nav->items[1]);
    EXPECT_EQ(summary(diffOf(newConfig, reordered)), (Lines{"replace /nav/items", "replace /sectionOrder"}));
}

TEST(ConfigDiffEngineTest, OnlyTheVisibilityOfAGroupAffectsTheManifest) {
    const Config oldConfig = deck(baseDeckText);
    Config hiddenGroup = oldConfig;
    // The deck does not set visible, so setting it to false is an add. On a group that affects the
    // manifest, on the button below it does not, although both paths end in visible.
    group(hiddenGroup, 0, 2).visible = false;
    ConfigDiff groupDiff = diffOf(oldConfig, hiddenGroup);
    EXPECT_EQ(summary(groupDiff), Lines{"add /pages/main/buttons/g/group/visible"});
    EXPECT_TRUE(groupDiff.hasManifestAffectingChanges());

    Config hiddenButton = oldConfig;
    entry(hiddenButton, 0, 0).visible = false;
    ConfigDiff buttonDiff = diffOf(oldConfig, hiddenButton);
    EXPECT_EQ(summary(buttonDiff), Lines{"add /pages/main/buttons/a/visible"});
    EXPECT_FALSE(buttonDiff.hasManifestAffectingChanges());
}

TEST(ConfigDiffEngineTest, MoreThanThirtyChangesAskForAFullReload) {
    std::string text = "version: 1\ngrid: {columns: 3}\npages:\n  - id: p\n    buttons:\n";
    for (int i = 0; i < 31; ++i) text += "      - {id: b" + std::to_string(i) + ", label: L}\n";
    const Config oldConfig = deck(text);
    // Copies the deck and relabels its first count buttons, which gives exactly count changes. The
    // deck has 31 buttons, b0 to b30, so 31 is the highest count it can take.
    auto relabelled = [&](int count) {
        Config config = oldConfig;
        for (int i = 0; i < count; ++i) entry(config, 0, static_cast<std::size_t>(i)).label = "M";
        return config;
    };
    ConfigDiff thirty = diffOf(oldConfig, relabelled(30));
    EXPECT_EQ(thirty.changes->size(), 30u);
    EXPECT_FALSE(thirty.requiresFullReload());
    ConfigDiff thirtyOne = diffOf(oldConfig, relabelled(31));
    EXPECT_EQ(thirtyOne.changes->size(), 31u);
    EXPECT_TRUE(thirtyOne.requiresFullReload());
}

TEST(ConfigDiffEngineTest, AccessKeysNeverReachTheTreeOrTheChanges) {
    const Config oldConfig = deck(R"(version: 1
grid: {columns: 3}
ai:
  llm: {provider: anthropic, model: m, apiKey: old-llm-key}
  tts: {provider: openai, apiKey: old-tts-key}
pages: []
)");
    auto tree = ConfigDiffEngine::canonicalTree(oldConfig);
    ASSERT_TRUE(tree);
    EXPECT_EQ(coding_test::jsonText(*tree).find("apiKey"), std::string::npos) << coding_test::jsonText(*tree);

    Config newKeys = oldConfig;
    // One key is replaced and the other cleared, yet the trees stay equal, so a receiver learns
    // nothing of it.
    newKeys.ai->llm.apiKey = "new-llm-key";
    newKeys.ai->tts->apiKey.reset();
    EXPECT_EQ(diffOf(oldConfig, newKeys), ConfigDiff::empty());

    Config noAI = oldConfig;
    noAI.ai.reset();
    // The deck without ai is passed as the old one, so the whole ai object becomes the value of an
    // add. That is where a key would be sent along if the tree held one.
    ConfigDiff removed = diffOf(noAI, oldConfig);
    EXPECT_EQ(summary(removed), Lines{"add /ai"});
    // Both key texts in the deck contain the word searched for, so this looks for the values,
    // where the search above looks for the member name.
    EXPECT_EQ(coding_test::jsonText(codec::encodeJSON(removed)).find("key"), std::string::npos);
}

TEST(ConfigDiffEngineTest, CanonicalTreeSortsKeysAndReadsWholeNumbersAsIntegers) {
    Config config = deck(R"(version: 1
grid: {columns: 3}
ai: {llm: {provider: p, model: m, temperature: 2.0, imageJpegQuality: 0.5}}
dockApps: []
pages: [{id: p, buttons: [{id: b, silenceTimeout: 3}]}]
)");
    auto tree = ConfigDiffEngine::canonicalTree(config);
    ASSERT_TRUE(tree);
    // The tree is not a copy of the text: 2.0 has become 2 while 0.5 stays, the empty dockApps is
    // gone, and icon, label and the server port appear though the deck doesn't mention them. Text
    // is compared because JSONValue equality ignores the member order.
    EXPECT_EQ(coding_test::jsonText(*tree),
              R"({"ai":{"llm":{"imageJpegQuality":0.5,"model":"m","provider":"p","temperature":2}},)"
              R"("grid":{"columns":3},"pages":[{"buttons":[{"icon":"","id":"b","label":"","silenceTimeout":3}],)"
              R"("id":"p"}],"server":{"port":9100},"version":1})");
    EXPECT_TRUE(tree->find("ai")->find("llm")->find("temperature")->isInt());

    Config warmer = config;
    warmer.ai->llm.temperature = 2.5;
    ConfigDiff diff = diffOf(config, warmer);
    EXPECT_EQ(summary(diff), Lines{"replace /ai/llm/temperature"});
    EXPECT_EQ(diff.changes->at(0).value, JSONValue(2.5));
}

TEST(ConfigDiffEngineTest, NonFiniteNumbersGiveNoDiff) {
    const Config oldConfig = deck(R"(version: 1
grid: {columns: 3}
pages:
  - id: still
    triggers: [{type: location, lat: 1.5}]
    buttons: [{id: s}]
  - id: moving
    buttons: [{id: m, label: M}]
)");
    const double infinity = std::numeric_limits<double>::infinity();

    Config unchangedPage = oldConfig;
    // Infinity has no form in JSON, so a config that holds one has no canonical tree. It sits on
    // the first page, while the label edit below is made on the second: the engine skips equal
    // pages when comparing, yet it still has to notice the number there.
    unchangedPage.pages[0].triggers->at(0).lat = infinity;
    Config withLabel = unchangedPage;
    entry(withLabel, 1, 0).label = "N";
    EXPECT_FALSE(ConfigDiffEngine::diff(unchangedPage, withLabel)) << "infinite number on a page equal in both";
    EXPECT_FALSE(ConfigDiffEngine::diff(oldConfig, unchangedPage)) << "infinite number on the changed page";
    EXPECT_FALSE(ConfigDiffEngine::diff(unchangedPage, unchangedPage));
    EXPECT_FALSE(ConfigDiffEngine::canonicalTree(unchangedPage));

    Config inSettings = oldConfig;
    inSettings.ai = AIConfig{};
    inSettings.ai->llm.provider = "p";
    inSettings.ai->llm.model = "m";
    inSettings.ai->llm.temperature = infinity;
    EXPECT_FALSE(ConfigDiffEngine::diff(oldConfig, inSettings));

    Config notANumber = oldConfig;
    // NaN, which compares unequal even to itself, gives no diff in a button's field just as
    // infinity does elsewhere.
    entry(notANumber, 1, 0).silenceTimeout = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(ConfigDiffEngine::diff(oldConfig, notANumber));
}

TEST(ConfigDiffEngineTest, OrderCriticalArrays) {
    // What counts is the fixed keys and the depth; the ids between them are arbitrary. The
    // providerActions of a button match on the page as well as inside a group.
    for (const Path& path : std::vector<Path>{
             {"pages"},
             {"sectionOrder"},
             {"nav", "items"},
             {"nav", "items", "n", "menu"},
             {"pages", "p", "buttons"},
             {"pages", "p", "buttons", "b", "providerActions"},
             {"pages", "p", "buttons", "b", "detailFields"},
             {"pages", "p", "buttons", "g", "group", "buttons", "b", "providerActions"},
         }) {
        EXPECT_TRUE(ConfigDiffEngine::isOrderCriticalArray(path)) << ConfigDiffEngine::jsonPointer(path);
    }
    // Several of these are near misses: a group's members are handled by id instead, context holds
    // plain texts, and the last two differ from a match by one key, other in place of group and ai
    // in place of pages.
    for (const Path& path : std::vector<Path>{
             {},
             {"nav"},
             {"pages", "p", "triggers"},
             {"pages", "p", "buttons", "g", "group", "buttons"},
             {"pages", "p", "buttons", "b", "context"},
             {"pages", "p", "buttons", "g", "other", "buttons", "b", "providerActions"},
             {"ai", "p", "buttons", "b", "providerActions"},
         }) {
        EXPECT_FALSE(ConfigDiffEngine::isOrderCriticalArray(path)) << ConfigDiffEngine::jsonPointer(path);
    }
    EXPECT_TRUE(ConfigDiffEngine::isNestedGroupButtonsArray({"pages", "p", "buttons", "g", "group", "buttons"}));
    EXPECT_FALSE(ConfigDiffEngine::isNestedGroupButtonsArray({"pages", "p", "buttons", "g", "group"}));
}

TEST(ConfigDiffEngineTest, ElementIds) {
    EXPECT_EQ(ConfigDiffEngine::elementID(JSONObject{{"id", ""}}), "");
    // A group entry has its id one level down. The lookup goes there when the outer id is not a
    // text, like the number 1 here; if neither is a text, there is no id.
    EXPECT_EQ(ConfigDiffEngine::elementID(JSONObject{{"id", 1}, {"group", JSONObject{{"id", "g"}}}}), "g");
    EXPECT_FALSE(ConfigDiffEngine::elementID(JSONObject{{"group", JSONObject{{"id", 1}}}}));
    EXPECT_FALSE(ConfigDiffEngine::elementID(JSONValue("id")));
}

TEST(ConfigDiffEngineTest, PointerText) {
    // The root is written as a single slash, which pointerSegments turns back into an empty path.
    EXPECT_EQ(ConfigDiffEngine::jsonPointer({}), "/");
    EXPECT_EQ(ConfigDiffEngine::jsonPointer({"pages", "main", "buttons", "a/b", "label"}),
              "/pages/main/buttons/a~1b/label");
    // The tilde of the id ~1 is itself escaped, giving ~01. The order matters when reading it
    // back: undoing ~0 before ~1 would turn ~01 into ~1 and then into a slash.
    EXPECT_EQ(ConfigDiffEngine::jsonPointer({"~1"}), "/~01");
    EXPECT_EQ(ConfigDiffEngine::pointerSegments("/~01"), Path{"~1"});
    EXPECT_EQ(ConfigDiffEngine::pointerSegments("/a//b"), (Path{"a", "b"}));
    EXPECT_EQ(ConfigDiffEngine::pointerSegments("a/b/"), (Path{"a", "b"}));
    EXPECT_EQ(ConfigDiffEngine::pointerSegments("/"), Path{});
    EXPECT_EQ(ConfigDiffEngine::pointerSegments(""), Path{});
    EXPECT_EQ(ConfigDiffEngine::pointerSegments("/a~1b~0c~"), Path{"a/b~c~"});
}

TEST(ConfigDiffEngineTest, ManifestTest) {
    struct Case {
        PathOp op;
        std::string path;
        bool affects;
    };
    // The operation matters as well as the path: adding a button or a group member counts,
    // replacing at that same path does not. Of a page's fields label and chrome count but
    // transcriptions does not; in a group visible counts and label does not. The last row has no
    // leading slash and is read as if it had one.
    for (const Case& test : std::vector<Case>{
             {PathOp::replace, "/", false},
             {PathOp::replace, "/version", true},
             {PathOp::replace, "/titleBar/hideStatusIcon", true},
             {PathOp::add, "/dockApps", false},
             {PathOp::replace, "/pages", true},
             {PathOp::remove, "/pages/p", true},
             {PathOp::replace, "/pages/p/label", true},
             {PathOp::replace, "/pages/p/chrome/0", true},
             {PathOp::replace, "/pages/p/transcriptions", false},
             {PathOp::replace, "/pages/p/buttons", true},
             {PathOp::add, "/pages/p/buttons/b", true},
             {PathOp::replace, "/pages/p/buttons/b", false},
             {PathOp::remove, "/pages/p/buttons/g/group", true},
             {PathOp::replace, "/pages/p/buttons/g/group", false},
             {PathOp::replace, "/pages/p/buttons/g/group/buttons", true},
             {PathOp::add, "/pages/p/buttons/g/group/buttons/m", true},
             {PathOp::replace, "/pages/p/buttons/g/group/buttons/m", false},
             {PathOp::replace, "/pages/p/buttons/g/group/visible", true},
             {PathOp::replace, "/pages/p/buttons/g/group/label", false},
             {PathOp::replace, "/pages/p/buttons/b/visible", false},
             {PathOp::add, "/pages/p/buttons/g/group/buttons/m/visible", false},
             {PathOp::replace, "pages/p/label", true},
         }) {
        EXPECT_EQ(ConfigDiffEngine::changeAffectsManifest(PathChange{test.op, test.path, std::nullopt}), test.affects)
            << codec::rawText(test.op) << " " << test.path;
    }
}

// ---- The records ----------------------------------------------------------------------------

std::vector<PathChange> changes(std::size_t count) {
    // The copies are identical, which is enough for the limit, as the records count changes
    // without looking for repeats.
    return std::vector<PathChange>(count, PathChange{PathOp::replace, "/pages/p/buttons/b/label", JSONValue("x")});
}

TEST(ConfigDiffTest, Accessors) {
    ConfigDiff none;
    EXPECT_EQ(none.resolvedSchemaVersion(), 1);
    EXPECT_FALSE(none.hasChanges() || none.requiresFullReload() || none.hasManifestAffectingChanges());
    EXPECT_FALSE(ConfigDiff{.changes = changes(0)}.hasTreeChanges());
    EXPECT_FALSE(ConfigDiff{.changes = changes(30)}.requiresFullReload());
    EXPECT_TRUE(ConfigDiff{.changes = changes(31)}.requiresFullReload());
    // Counts alone make a diff worth sending on but say nothing about the tree, so the two
    // questions get different answers.
    ConfigDiff countsOnly{.pageButtonCounts = std::map<std::string, std::int64_t>{{"p", 1}}};
    EXPECT_TRUE(countsOnly.hasChanges());
    EXPECT_FALSE(countsOnly.hasTreeChanges());
}

TEST(ConfigDiffTest, MergingPageButtonCounts) {
    ConfigDiff bare;
    EXPECT_EQ(bare.mergingPageButtonCounts({}), bare);
    ConfigDiff withCounts = ConfigDiff::empty().mergingPageButtonCounts({{"a", 1}, {"b", 2}});
    EXPECT_EQ(withCounts.schemaVersion, 1);
    // The new counts win: b goes from 2 to 5 while a stays. A count of 0 is stored too, so c does
    // not drop out.
    EXPECT_EQ(withCounts.mergingPageButtonCounts({{"b", 5}, {"c", 0}}).pageButtonCounts,
              (std::map<std::string, std::int64_t>{{"a", 1}, {"b", 5}, {"c", 0}}));
}

TEST(ConfigDiffTest, Merged) {
    ConfigDiff first{.changes = changes(1), .pageButtonCounts = std::map<std::string, std::int64_t>{{"a", 1}}};
    ConfigDiff second{.schemaVersion = 2,
                      .changes = std::vector{PathChange{PathOp::remove, "/x", std::nullopt}},
                      .pageButtonCounts = std::map<std::string, std::int64_t>{{"a", 2}}};
    // The argument acts as the later diff: its version is taken, its changes follow those of the
    // first, and its count of 2 for a replaces the 1.
    ConfigDiff merged = first.merged(second);
    EXPECT_EQ(merged.schemaVersion, 2);
    EXPECT_EQ(merged.changes, (std::vector<PathChange>{changes(1)[0], PathChange{PathOp::remove, "/x", std::nullopt}}));
    EXPECT_EQ(merged.pageButtonCounts, (std::map<std::string, std::int64_t>{{"a", 2}}));

    ConfigDiff empties = ConfigDiff{}.merged(ConfigDiff{});
    EXPECT_EQ(empties, ConfigDiff::empty());
}

TEST(ConfigDiffTest, Coding) {
    ConfigDiff diff{.schemaVersion = 1,
                    .changes = std::vector{PathChange{PathOp::add, "/a", JSONValue(1.5)},
                                           PathChange{PathOp::remove, "/b", std::nullopt}},
                    .pageButtonCounts = std::map<std::string, std::int64_t>{{"p", 3}}};
    JSONValue encoded = codec::encodeJSON(diff);
    EXPECT_EQ(coding_test::jsonText(encoded), R"({"schemaVersion":1,"changes":[{"op":"add","path":"/a","value":1.5},)"
                                              R"({"op":"remove","path":"/b"}],"pageButtonCounts":{"p":3}})");
    auto decoded = codec::decodeJSON<ConfigDiff>(encoded);
    ASSERT_TRUE(decoded) << decoded.error().describe();
    EXPECT_EQ(*decoded, diff);

    // A null value reads as no value, the unknown member x is ignored, and the missing
    // schemaVersion is accepted.
    auto withNull =
        coding_test::fromJSON<ConfigDiff>(R"({"changes":[{"op":"replace","path":"/a","value":null,"x":1}]})");
    ASSERT_TRUE(withNull) << withNull.error().describe();
    EXPECT_EQ(*withNull, (ConfigDiff{.changes = std::vector{PathChange{PathOp::replace, "/a", std::nullopt}}}));

    for (std::string_view bad : {R"({"changes":[{"op":"move","path":"/a"}]})", R"({"changes":[{"path":"/a"}]})",
                                 R"({"changes":[{"op":"add"}]})", R"({"schemaVersion":"1"})"}) {
        EXPECT_FALSE(coding_test::fromJSON<ConfigDiff>(bad)) << bad;
    }
}

}  // namespace
}  // namespace corvane
