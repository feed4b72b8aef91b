/*
 * Checks how pages, their entries and their groups decode from YAML and JSON, which error and key
 * path bad input gives, and what the getters answer when a setting is absent. The decoding tests
 * assert that a value came back before they read it, then compare getters or the JSON text written
 * from it. That text also pins down key order and shows which keys are left out.
 */
#include "core/model/ConfigPage.h"

#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace coding_test;
using Kind = codec::DecodingError::Kind;

TEST(ButtonItem, AGroupKeyMakesAGroupWhateverElseTheEntryHolds) {
    auto item = fromJSON<ButtonItem>(R"({"group":{"id":"g","buttons":[]},"id":"x","label":"y"})");
    ASSERT_TRUE(item) << item.error().describe();
    ASSERT_TRUE(item->isGroup());
    EXPECT_EQ(item->group()->id, "g");
    EXPECT_EQ(jsonText(*item), R"({"group":{"id":"g","buttons":[]}})") << "the entry's own keys are dropped";

    // Without a group key the entry is a button. Three keys go in and four come out, because an
    // icon that was not given is still written as an empty string.
    auto button = fromYAML<ButtonItem>("id: b\nlabel: Copy\nrepeat: once\n");
    ASSERT_TRUE(button) << button.error().describe();
    ASSERT_NE(button->button(), nullptr);
    EXPECT_EQ(jsonText(*button), R"({"id":"b","label":"Copy","icon":"","repeat":"once"})");
}

TEST(ButtonItem, EntriesThatFail) {
    // Each row holds a label, the input, the error kind and the dotted path. A missing key is
    // reported at the mapping that lacks it, so a group without buttons gives "group" and not
    // "group.buttons", and an empty path means the entry itself. A null group fails even beside a
    // usable id: the key's presence settles the choice, with no fall back to a button.
    const DecodeFailureCase cases[] = {
        {"group null", "group: ~\nid: x\n", Kind::ValueNotFound, "group"},
        {"group empty", "group:\nid: x\n", Kind::ValueNotFound, "group"},
        {"group text", "group: g\n", Kind::TypeMismatch, "group"},
        {"group without buttons", "group: {id: g}\n", Kind::KeyNotFound, "group"},
        {"button without id", "label: Copy\n", Kind::KeyNotFound, ""},
        {"plain text", "Copy\n", Kind::TypeMismatch, ""},
        {"list", "[a]\n", Kind::TypeMismatch, ""},
        {"null", "~\n", Kind::ValueNotFound, ""},
    };
    expectYAMLDecodeFailures<ButtonItem>(cases);
    auto jsonNullGroup = fromJSON<ButtonItem>(R"({"group":null})");
    ASSERT_FALSE(jsonNullGroup);
    EXPECT_EQ(jsonNullGroup.error().kind, Kind::ValueNotFound);
}

TEST(ConfigPage, DecodingFailuresNameTheFirstBadKey) {
    // Paths join keys and zero-based indexes, so buttons.1.group is the group key of the second
    // entry. The group with a list for its color also lacks buttons, and the missing key is the
    // fault that gets reported.
    const DecodeFailureCase cases[] = {
        {"page without buttons", "id: p\nlabel: Home\n", Kind::KeyNotFound, ""},
        {"page id null", "id: ~\nbuttons: []\n", Kind::ValueNotFound, "id"},
        {"visible not a flag", "id: p\nbuttons: []\nvisible: maybe\n", Kind::TypeMismatch, "visible"},
        {"entry is a text", "id: p\nbuttons: [Copy]\n", Kind::TypeMismatch, "buttons.0"},
        {"second entry bad", "id: p\nbuttons: [{id: a}, {group: ~}]\n", Kind::ValueNotFound, "buttons.1.group"},
        {"group buttons before color", "id: p\nbuttons: [{group: {id: g, color: [1]}}]\n", Kind::KeyNotFound,
         "buttons.0.group"},
        {"group member bad", "id: p\nbuttons: [{group: {id: g, buttons: [{label: x}]}}]\n", Kind::KeyNotFound,
         "buttons.0.group.buttons.0"},
        {"transcriptions bad", "id: p\nbuttons: []\ntranscriptions: [{buttonId: b}]\n", Kind::KeyNotFound,
         "transcriptions.0"},
    };
    expectYAMLDecodeFailures<ConfigPage>(cases);
    // Here the key of the error is checked, not its path: it names the absent key itself, which
    // the path leaves out.
    auto groupInJSON = fromJSON<ConfigPage>(R"({"id":"p","buttons":[{"group":{"id":"g","color":7}}]})");
    ASSERT_FALSE(groupInJSON);
    EXPECT_EQ(groupInJSON.error().key, "buttons") << "missing buttons is reported before the mistyped color";
}

TEST(ConfigPage, RoundTripsEveryKeyInOrder) {
    // The comparison below is on text, so keys must stand here in the order the encoder writes
    // them. Button b needs its empty icon for the same reason.
    const char* json =
        R"({"id":"work","label":"Work","type":"list","buttons":[{"id":"a","label":"A","icon":"star"},)"
        R"({"group":{"id":"g","label":"Git","color":"#FF0000","buttons":[{"id":"b","label":"B","icon":""}],)"
        R"("triggers":[{"type":"app","match":"Terminal"}],"triggerMatch":"all","sortOrder":"alpha","visible":true,"enabled":false,)"
        R"("collapsed":true,"hasMore":false,"totalCount":12,"provider":"git"}}],)"
        R"("triggers":[{"type":"wifi","match":"Office"}],"triggerMatch":"any","chrome":["dock","spaces"],"sortOrder":"natural",)"
        R"("visible":false,"enabled":true,"transcriptions":[{"buttonId":"memo","entries":[]}]})";
    auto page = fromJSON<ConfigPage>(json);
    ASSERT_TRUE(page) << page.error().describe();
    EXPECT_EQ(jsonText(*page), json);
    expectYAMLRoundTrip(*page);
}

TEST(ConfigPage, AbsentSettingsStayAbsent) {
    // The unknown key is skipped without an error. Equality with a page that has only an id shows
    // that decoding stores no defaults; the getters supply them when asked.
    auto page = fromYAML<ConfigPage>("id: p\nbuttons: []\nextra: ignored\n");
    ASSERT_TRUE(page) << page.error().describe();
    EXPECT_EQ(*page, ConfigPage{.id = "p"});
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(page->isEnabled());
    EXPECT_FALSE(page->showChrome());
    EXPECT_EQ(page->pageType(), PageType::buttons);
    EXPECT_EQ(jsonText(*page), R"({"id":"p","buttons":[]})");

    page->visible = false;
    EXPECT_EQ(jsonText(*page), R"({"id":"p","buttons":[],"visible":false})");
}

TEST(ConfigPage, LayoutTextResolvesWithFallback) {
    // Matching is by exact case, so List falls back to buttons just as the unknown grid does.
    const std::pair<const char*, PageType> cases[] = {
        {"list", PageType::list},  {"List", PageType::buttons},    {"grid", PageType::buttons},
        {"''", PageType::buttons}, {"buttons", PageType::buttons},
    };
    for (const auto& [text, expected] : cases) {
        auto page = fromYAML<ConfigPage>(std::string("id: p\nbuttons: []\ntype: ") + text + "\n");
        ASSERT_TRUE(page) << text;
        EXPECT_EQ(page->pageType(), expected) << text;
        EXPECT_TRUE(page->type.has_value()) << "the text is kept as written";
    }
    EXPECT_EQ(codec::allCases<PageType>(), (std::array{PageType::buttons, PageType::list}));
    // The fallback belongs to the page's getter. Decoding a PageType directly is strict, and text
    // that names no case is DataCorrupted.
    auto strict = fromJSON<PageType>(R"("grid")");
    ASSERT_FALSE(strict);
    EXPECT_EQ(strict.error().kind, Kind::DataCorrupted);
}

TEST(ConfigPage, ShowChrome) {
    // The chrome key takes a flag or a list. A list counts as true once it has an entry, so []
    // resolves like false.
    const std::pair<const char*, bool> cases[] = {
        {"", false},
        {"chrome: []\n", false},
        {"chrome: true\n", true},
        {"chrome: false\n", false},
        {"chrome: [tabs]\n", true},
    };
    for (const auto& [yaml, expected] : cases) {
        auto page = fromYAML<ConfigPage>(std::string("id: p\nbuttons: []\n") + yaml);
        ASSERT_TRUE(page) << yaml;
        EXPECT_EQ(page->showChrome(), expected) << yaml;
    }
}

TEST(ButtonGroup, ResolvedSettings) {
    ButtonGroup plain{.id = "g"};
    EXPECT_EQ(plain.resolvedColor(), Color::standardGrey());
    EXPECT_TRUE(plain.isVisible());
    EXPECT_TRUE(plain.isEnabled());
    EXPECT_FALSE(plain.isCollapsed());
    EXPECT_FALSE(plain.hasPagination());
    EXPECT_FALSE(plain.isInjected());

    // Each pair of hex digits becomes one component, with FF as 1 and 00 as 0, and six digits
    // leave alpha at 1.
    ButtonGroup styled{.id = "g", .color = "#00FF00", .collapsed = true, .hasMore = true, .provider = ""};
    EXPECT_EQ(styled.resolvedColor(), (Color{0, 1, 0, 1}));
    EXPECT_TRUE(styled.isCollapsed());
    EXPECT_TRUE(styled.hasPagination());
    EXPECT_TRUE(styled.isInjected()) << "an empty provider name still marks an injected group";

    // A color that cannot be read is no error; it resolves to the same grey as an absent one.
    ButtonGroup badColor{.id = "g", .color = "green"};
    EXPECT_EQ(badColor.resolvedColor(), Color::standardGrey());
}

}  // namespace
}  // namespace corvane
