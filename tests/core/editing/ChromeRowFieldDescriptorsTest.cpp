/*
 * Checks the tables that say which fields each chrome row kind offers, and the helpers that find a
 * field in a row's JSON block by its dotted key. The table tests compare keys, labels, help texts
 * and defaults literally, so a change to a compared text or to the order of a table fails here.
 * The path tests turn JSON text into an object with block() and ask pathKeys, value and
 * hasContainer to split a key, read what lies at it, or tell whether its parent mapping exists.
 * The tests share no state and can run in any order.
 */
#include "core/codec/JSONText.h"
#include "core/editing/ChromeRowFieldDescriptors.h"
#include "core/editing/ChromeRowKinds.h"

#include "tests/core/editing/EditTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using Keys = std::vector<std::string>;

using edit_test::fieldKeys;

// Text that doesn't parse, or that parses to something other than an object, throws with the text
// as its message, so a mistyped fixture fails its test instead of passing for an empty block.
JSONObject block(std::string_view json) {
    auto parsed = parseJSON(json);
    if (!parsed || !parsed->isObject()) throw std::invalid_argument(std::string(json));
    return parsed->asObject();
}

TEST(ChromeRowKinds, AllButButtons) {
    // Vector equality includes the order, so all() has to give the kinds in this sequence and
    // leave buttons out.
    EXPECT_EQ(ChromeRowKinds::all(),
              (std::vector{SectionType::dock, SectionType::tabs, SectionType::vscode, SectionType::spaces}));
}

TEST(ChromeRowFieldDescriptors, TablesByKind) {
    EXPECT_EQ(fieldKeys(ChromeRowFieldDescriptors::fields(SectionType::dock)), Keys{"showLabels"});
    // A dot separates the app's own mapping from the field inside it. The keys of the other kinds
    // lie at the top of their block.
    EXPECT_EQ(fieldKeys(ChromeRowFieldDescriptors::fields(SectionType::tabs)),
              (Keys{"safari.title", "safari.fullTitles", "chrome.title", "chrome.fullTitles"}));
    EXPECT_EQ(fieldKeys(ChromeRowFieldDescriptors::fields(SectionType::vscode)), Keys{"showFullPaths"});
    EXPECT_EQ(fieldKeys(ChromeRowFieldDescriptors::fields(SectionType::spaces)), Keys{"labels"});
    // buttons is no chrome row kind, yet asking for its fields gives an empty table rather than an
    // error.
    EXPECT_TRUE(ChromeRowFieldDescriptors::fields(SectionType::buttons).empty());
    EXPECT_EQ(ChromeRowFieldDescriptors::excludedDockKeys(), std::set<std::string>{"position"});

    // The rows are reached through all(), so a row added to one of these tables is held to the
    // same rules without a change here. The key is printed because the loop would otherwise hide
    // which row failed.
    for (SectionType kind : ChromeRowKinds::all()) {
        for (const FieldDescriptor& row : ChromeRowFieldDescriptors::fields(kind)) {
            EXPECT_FALSE(row.isRequired) << row.key;
            EXPECT_EQ(row.section, InspectorSection::essential) << row.key;
            EXPECT_EQ(row.origin, FieldOrigin::authored) << row.key;
            EXPECT_TRUE(row.isEditableInApp) << row.key;
            EXPECT_EQ(row.numericRange, std::nullopt) << row.key;
        }
    }
    for (const FieldDescriptor& row : ChromeRowFieldDescriptors::tabs()) {
        EXPECT_EQ(ChromeRowFieldDescriptors::pathKeys(row.key).size(), 2u) << row.key;
    }
}

TEST(ChromeRowFieldDescriptors, ExactRows) {
    const auto& tabs = ChromeRowFieldDescriptors::tabs();
    // The whole descriptor is compared, so a changed default, help text or platform set shows even
    // when key and label stay the same.
    EXPECT_EQ(tabs[0], (FieldDescriptor{"safari.title", "Safari Title", FieldValueKind::bool_(), false,
                                        FieldDefault::bool_(false), InspectorSection::essential, FieldOrigin::authored,
                                        "Show a Safari heading with its tab count above Safari's tabs. Hidden while "
                                        "compact mode is on.",
                                        true, PlatformAvailability::allPlatforms(), std::nullopt}));
    EXPECT_EQ(tabs[2].label, "Chrome Title");
    EXPECT_EQ(tabs[2].help,
              "Show a Chrome heading with its tab count above Chrome's tabs. Hidden while compact mode is on.");
    EXPECT_EQ(tabs[3].label, "Chrome Full Titles");
    EXPECT_EQ(tabs[3].help, "Show each Chrome tab's whole title instead of cutting it off after 30 characters.");

    const FieldDescriptor& dock = ChromeRowFieldDescriptors::dock()[0];
    EXPECT_EQ(dock.label, "Labels");
    EXPECT_EQ(dock.defaultValue, FieldDefault::bool_(true));
    EXPECT_EQ(dock.help, "Show each app's name under its icon.");

    const FieldDescriptor& vscode = ChromeRowFieldDescriptors::vscode()[0];
    EXPECT_EQ(vscode.label, "Full Paths");
    EXPECT_EQ(vscode.defaultValue, FieldDefault::bool_(false));

    // labels holds a mapping of names rather than a switch, and its default is none(), not an
    // empty map.
    EXPECT_EQ(ChromeRowFieldDescriptors::spaces()[0],
              (FieldDescriptor{"labels", "Labels", FieldValueKind::map(), false, FieldDefault::none(),
                               InspectorSection::essential, FieldOrigin::authored,
                               "Names for your computer's desktops, by desktop number (1, 2, 3, and so on). A desktop "
                               "without a name shows its number.",
                               true, PlatformAvailability::allPlatforms(), std::nullopt}));
}

TEST(ChromeRowFieldDescriptors, PathKeysKeepEmptySegments) {
    // Splitting keeps empty segments, so a key with n dots gives n + 1 of them: a..b has two dots
    // and gives three segments, the middle one empty.
    const std::pair<std::string_view, Keys> cases[] = {
        {"safari.title", {"safari", "title"}},
        {"showLabels", {"showLabels"}},
        {"", {""}},
        {"a..b", {"a", "", "b"}},
        {".a.", {"", "a", ""}},
        {"a.b.c.d", {"a", "b", "c", "d"}},
    };
    for (const auto& [key, segments] : cases) {
        EXPECT_EQ(ChromeRowFieldDescriptors::pathKeys(key), segments) << "'" << key << "'";
    }
}

TEST(ChromeRowFieldDescriptors, ValueAtPath) {
    const JSONObject tabs = block(R"({"safari": {"title": true}, "chrome": false})");
    const JSONValue* title = ChromeRowFieldDescriptors::value("safari.title", tabs);
    // ASSERT stops the test here, because the next line dereferences the pointer.
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(*title, JSONValue(true));
    // A path may end at a mapping, and value then returns that whole mapping.
    const JSONValue* safari = ChromeRowFieldDescriptors::value("safari", tabs);
    ASSERT_NE(safari, nullptr);
    EXPECT_EQ(*safari, JSONValue(block(R"({"title": true})")));
    // title is true, so there is nothing to descend into for more. A blocked path gives null just
    // as an absent key does.
    EXPECT_EQ(ChromeRowFieldDescriptors::value("safari.title.more", tabs), nullptr);
    EXPECT_EQ(ChromeRowFieldDescriptors::value("safari.fullTitles", tabs), nullptr);
    EXPECT_EQ(ChromeRowFieldDescriptors::value("chrome.title", tabs), nullptr) << "chrome is no mapping";
    EXPECT_EQ(ChromeRowFieldDescriptors::value("", tabs), nullptr);
}

TEST(ChromeRowFieldDescriptors, ContainerOfPath) {
    struct Case {
        std::string_view key;
        std::string_view block;
        bool exists;
    };
    // The container is the mapping that would hold the last segment; the field itself needn't
    // exist. For safari.title that is safari, which must be an object, so true or null in its
    // place doesn't count. A key of one segment needs only the block, so showLabels has a
    // container even in {}. For a.b.c both a and b must be objects, and an array at b stops the
    // walk.
    const Case cases[] = {
        {"safari.title", "{}", false},
        {"safari.title", R"({"safari": {}})", true},
        {"safari.title", R"({"safari": true})", false},
        {"safari.title", R"({"safari": null})", false},
        {"showLabels", "{}", true},
        {"", "{}", true},
        {"a.b.c", R"({"a": {"b": {}}})", true},
        {"a.b.c", R"({"a": {"b": []}})", false},
        {"a.b.c", R"({"a": {}})", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChromeRowFieldDescriptors::hasContainer(c.key, block(c.block)), c.exists)
            << c.key << " in " << c.block;
    }
}

}  // namespace
}  // namespace corvane
