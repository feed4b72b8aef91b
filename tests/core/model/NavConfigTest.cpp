/*
 * Checks the navigation block with its nested menus, and the title bar switches. Navigation YAML
 * is decoded, written as JSON in declaration order and read back, while a table of bad inputs
 * fixes the kind and path of each failure. The title bar part shows that stored "hide" flags are
 * read through inverted "show" accessors, without losing whether a flag was written at all.
 */
#include "core/model/NavConfig.h"
#include "core/model/TitleBarConfig.h"
#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace coding_test;
using Kind = codec::DecodingError::Kind;

// Keys are shuffled, and some are unknown where they stand: "extra" at the top, and "page" and
// "menu" inside the second menu entry. Decoding has to skip those, so they are missing from the
// expected JSON.
constexpr const char* fullNavYAML = R"(
backgroundColor: '#101010'
selectedColor: blue
extra: ignored
items:
  - color: red
    page: home
    behavior: page
    label: Home
    id: nav-home
    icon: house
  - id: nav-tools
    label: Tools
    behavior: menu
    menu:
      - {prompt: hi, action: inject, behavior: button, label: Say hi, id: m-hi, color: green, icon: hand.wave, sheet: s}
      - {id: m-settings, label: Settings, behavior: sheet, sheet: settings, page: ignored, menu: []}
  - {id: nav-run, label: Run, behavior: button, action: ai, prompt: Summarise}
)";

TEST(NavConfig, DecodesEveryFieldAndWritesInDeclarationOrder) {
    NavConfig nav = decodedYAML<NavConfig>(fullNavYAML);
    ASSERT_EQ(nav.items.size(), 3u);
    EXPECT_EQ(nav.items[0].behavior, NavBehavior::page);
    EXPECT_EQ(nav.items[0].page, "home");
    // Stops the test before menu is dereferenced, since it is an optional list.
    ASSERT_TRUE(nav.items[1].menu);
    EXPECT_EQ(nav.items[1].menu->at(1).behavior, NavBehavior::sheet);
    EXPECT_EQ(nav.items[2].action, "ai");

    // The first menu entry has the behaviour "button" yet keeps its "sheet" value: fields are
    // stored as given, whether or not the behaviour uses them.
    EXPECT_EQ(
        jsonText(nav),
        R"({"items":[)"
        R"({"id":"nav-home","label":"Home","icon":"house","behavior":"page","page":"home","color":"red"},)"
        R"({"id":"nav-tools","label":"Tools","behavior":"menu","menu":[)"
        R"({"id":"m-hi","label":"Say hi","icon":"hand.wave","behavior":"button","sheet":"s","action":"inject","prompt":"hi","color":"green"},)"
        R"({"id":"m-settings","label":"Settings","behavior":"sheet","sheet":"settings"}]},)"
        R"({"id":"nav-run","label":"Run","behavior":"button","action":"ai","prompt":"Summarise"}],)"
        R"("selectedColor":"blue","backgroundColor":"#101010"})");

    // The first decode came from YAML, so this also shows that the JSON form carries everything
    // the block holds.
    auto again = fromJSON<NavConfig>(jsonText(nav));
    ASSERT_TRUE(again) << again.error().describe();
    EXPECT_EQ(*again, nav);
}

TEST(NavConfig, MinimalShapes) {
    // The items key may hold an empty list, but it may not be left out, as the failure cases show.
    NavConfig empty = decodedYAML<NavConfig>("items: []\n");
    EXPECT_TRUE(empty.items.empty());
    EXPECT_EQ(jsonText(empty), R"({"items":[]})");

    // A page item without "page" decodes; validation is where it is refused.
    NavConfig bare = decodedYAML<NavConfig>("items: [{id: a, label: A, behavior: page}]\n");
    EXPECT_EQ(jsonText(bare.items[0]), R"({"id":"a","label":"A","behavior":"page"})");
}

// One bad entry fails the whole block instead of being dropped from the list. Paths use list
// indexes from zero: in the bad menu entry the second child is wrong, which gives
// "items.0.menu.1.behavior". For a missing key the path stops at the item that lacks it.
TEST(NavConfig, FailuresFailTheWholeBlock) {
    const DecodeFailureCase cases[] = {
        {"no items", "selectedColor: red\n", Kind::KeyNotFound, ""},
        {"items not a list", "items: {id: a}\n", Kind::TypeMismatch, "items"},
        {"unknown behaviour", "items: [{id: a, label: A, behavior: link}]\n", Kind::DataCorrupted, "items.0.behavior"},
        {"behaviour in other case", "items: [{id: a, label: A, behavior: Page}]\n", Kind::DataCorrupted,
         "items.0.behavior"},
        {"missing behaviour", "items: [{id: a, label: A}]\n", Kind::KeyNotFound, "items.0"},
        {"missing id", "items: [{label: A, behavior: page}]\n", Kind::KeyNotFound, "items.0"},
        {"missing label", "items: [{id: a, behavior: page}]\n", Kind::KeyNotFound, "items.0"},
        {"null label", "items: [{id: a, label: ~, behavior: page}]\n", Kind::ValueNotFound, "items.0.label"},
        {"bad menu entry behaviour",
         "items: [{id: a, label: A, behavior: menu, menu: [{id: b, label: B, behavior: sheet}, "
         "{id: c, label: C, behavior: BUTTON}]}]\n",
         Kind::DataCorrupted, "items.0.menu.1.behavior"},
        {"menu not a list", "items: [{id: a, label: A, behavior: menu, menu: b}]\n", Kind::TypeMismatch,
         "items.0.menu"},
    };
    expectYAMLDecodeFailures<NavConfig>(cases);
    // The message carries the rejected text, so a user can find the wrong word in the
    // configuration.
    auto badBehavior = fromJSON<NavConfig>(R"({"items":[{"id":"a","label":"A","behavior":"link"}]})");
    ASSERT_FALSE(badBehavior);
    EXPECT_EQ(badBehavior.error().description, "Cannot initialize NavBehavior from invalid String value link");
}

// Hiding needs an explicit true; an absent flag and a false one both show the element. They still
// encode differently, as "{}" and as a key with false, so a default must not be filled in while
// decoding.
TEST(TitleBarConfig, SwitchesShowUnlessHidden) {
    struct Case {
        const char* yaml;
        bool showPageIndicator;
        bool showStatusIcon;
        const char* encoded;
    };
    const Case cases[] = {
        {"{}", true, true, "{}"},
        {"hidePageIndicator: true\n", false, true, R"({"hidePageIndicator":true})"},
        {"hidePageIndicator: false\n", true, true, R"({"hidePageIndicator":false})"},
        {"hideStatusIcon: yes\nhidePageIndicator: no\n", true, false,
         R"({"hidePageIndicator":false,"hideStatusIcon":true})"},
    };
    for (const Case& testCase : cases) {
        TitleBarConfig titleBar = decodedYAML<TitleBarConfig>(testCase.yaml);
        EXPECT_EQ(titleBar.showPageIndicator(), testCase.showPageIndicator) << testCase.yaml;
        EXPECT_EQ(titleBar.showStatusIcon(), testCase.showStatusIcon) << testCase.yaml;
        EXPECT_EQ(jsonText(titleBar), testCase.encoded) << testCase.yaml;
    }
    // The default equals an empty value, which means that it shows both elements without storing
    // any flag.
    EXPECT_EQ(TitleBarConfig::defaultValue(), TitleBarConfig{});
    EXPECT_TRUE(TitleBarConfig::defaultValue().showPageIndicator());
    EXPECT_TRUE(TitleBarConfig::defaultValue().showStatusIcon());
    // The text "true" is not accepted as a boolean.
    EXPECT_FALSE(fromJSON<TitleBarConfig>(R"({"hideStatusIcon":"true"})"));
}

}  // namespace
}  // namespace corvane
