/*
 * Checks what happens to a page when a single change from a diff is applied to it. The
 * table-driven test applies the change of a row to a fixture page and compares the result with the
 * same page edited by hand, or expects no result where the change must be refused. The closing
 * test joins both halves: the diff engine computes the changes between two versions of a page, and
 * applying them in turn has to make the first equal to the second.
 */
#include "core/services/ConfigPageDiffApplier.h"

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "core/model/Config.h"
#include "core/services/ConfigDiffEngine.h"

#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace corvane {
namespace {

using ConfigPageDiffApplier::applyingSingleButtonPropertyChange;

ConfigPage pageFromJSON(std::string_view text) {
    auto page = coding_test::fromJSON<ConfigPage>(text);
    EXPECT_TRUE(page) << page.error().describe();
    return page ? *page : ConfigPage{};
}

// One button with lists of both kinds, a group of two, and a button whose id needs escaping.
ConfigPage fixturePage() {
    // Rows depend on the positions and on what is missing: b1 is at 0, the group at 1 and a/b at
    // 2, and b1 sets neither prompt nor httpHeaders, which the rows about absent members need.
    return pageFromJSON(R"({"id":"main","label":"Main","buttons":[
        {"id":"b1","label":"One","icon":"star","color":"#ff0000","count":2,"silenceTimeout":2.5,
         "context":["a","b"],"metadata":{"k":"v"},
         "providerActions":[{"id":"x","label":"X","destructive":false}]},
        {"group":{"id":"g1","label":"Git","color":"#00ff00","collapsed":true,
                  "buttons":[{"id":"m1","label":"M1"},{"id":"m2","label":"M2"}]}},
        {"id":"a/b","label":"Slash"}]})");
}

ButtonConfig& entryButton(ConfigPage& page, std::size_t index) { return *page.buttons[index].button(); }
ButtonConfig& member(ConfigPage& page, std::size_t index) { return page.buttons[1].group()->buttons[index]; }

// An empty expected means refusal. That differs from an accepted change without effect, such as
// writing 2 to a count that is 2 already, which has a function that does nothing.
struct ApplierCase {
    const char* name;
    PathOp op;
    const char* path;
    const char* value;  // JSON text; nullptr for none
    // How the fixture page changes; empty when the change is refused.
    std::function<void(ConfigPage&)> expected;
};

// Refused are, among others, paths that don't lead inside a button of this page, changes to an id,
// and changes the button can't hold as sent: a removed label would come back as an empty text. Add
// and replace are told apart as well: replacing prompt fails because it isn't set, while adding it
// works.
const ApplierCase kCases[] = {
    // Where a change may land.
    {"page entry label", PathOp::replace, "/pages/main/buttons/b1/label", R"("New")",
     [](ConfigPage& p) { entryButton(p, 0).label = "New"; }},
    {"another page", PathOp::replace, "/pages/other/buttons/b1/label", R"("New")", {}},
    {"group member label", PathOp::replace, "/pages/main/buttons/g1/group/buttons/m2/label", R"("N2")",
     [](ConfigPage& p) { member(p, 1).label = "N2"; }},
    {"a group's own field", PathOp::replace, "/pages/main/buttons/g1/group/label", R"("X")", {}},
    {"a group as a button", PathOp::replace, "/pages/main/buttons/g1/label", R"("X")", {}},
    {"whole entry", PathOp::replace, "/pages/main/buttons/b1", R"({"id":"b1"})", {}},
    {"unknown button", PathOp::replace, "/pages/main/buttons/zz/label", R"("X")", {}},
    {"unknown member", PathOp::replace, "/pages/main/buttons/g1/group/buttons/m9/label", R"("X")", {}},
    {"escaped id", PathOp::replace, "/pages/main/buttons/a~1b/label", R"("S")",
     [](ConfigPage& p) { entryButton(p, 2).label = "S"; }},
    {"no leading slash and doubled slashes", PathOp::replace, "pages//main/buttons/b1/icon", R"("bolt")",
     [](ConfigPage& p) { entryButton(p, 0).icon = "bolt"; }},

    // Members of the button.
    {"remove colour", PathOp::remove, "/pages/main/buttons/b1/color", nullptr,
     [](ConfigPage& p) { entryButton(p, 0).color.reset(); }},
    {"remove label comes back empty", PathOp::remove, "/pages/main/buttons/b1/label", nullptr, {}},
    {"remove id", PathOp::remove, "/pages/main/buttons/b1/id", nullptr, {}},
    {"remove a field not set", PathOp::remove, "/pages/main/buttons/b1/prompt", nullptr, {}},
    {"add a field", PathOp::add, "/pages/main/buttons/b1/prompt", R"("Hi")",
     [](ConfigPage& p) { entryButton(p, 0).prompt = "Hi"; }},
    {"add an unknown key", PathOp::add, "/pages/main/buttons/b1/sparkle", "true", {}},
    {"replace a field not set", PathOp::replace, "/pages/main/buttons/b1/prompt", R"("Hi")", {}},
    {"text replaced by a number", PathOp::replace, "/pages/main/buttons/b1/label", "5", {}},
    {"new id", PathOp::replace, "/pages/main/buttons/b1/id", R"("b9")", {}},
    {"add without value", PathOp::add, "/pages/main/buttons/b1/prompt", nullptr, {}},
    {"replace without value", PathOp::replace, "/pages/main/buttons/b1/label", nullptr, {}},
    {"into a text", PathOp::replace, "/pages/main/buttons/b1/label/x", R"("X")", {}},
    {"map member", PathOp::add, "/pages/main/buttons/b1/metadata/k2", R"("v2")",
     [](ConfigPage& p) { entryButton(p, 0).metadata.owned()["k2"] = "v2"; }},
    {"inside a missing member", PathOp::add, "/pages/main/buttons/b1/httpHeaders/k", R"("v")", {}},

    // Numbers stay exact.
    {"integer", PathOp::replace, "/pages/main/buttons/b1/count", "2", [](ConfigPage&) {}},
    {"large integer", PathOp::replace, "/pages/main/buttons/b1/count", "9007199254740993",
     [](ConfigPage& p) { entryButton(p, 0).count = 9007199254740993; }},
    {"fraction for an integer", PathOp::replace, "/pages/main/buttons/b1/count", "3.5", {}},
    {"whole number for a fraction", PathOp::replace, "/pages/main/buttons/b1/silenceTimeout", "3",
     [](ConfigPage& p) { entryButton(p, 0).silenceTimeout = 3.0; }},

    // Lists of texts.
    {"replace by index", PathOp::replace, "/pages/main/buttons/b1/context/1", R"("z")",
     [](ConfigPage& p) {
         // A replace needs an existing element, so with two texts the indexes are 0 and 1; 5 and
         // -1 are refused.
         entryButton(p, 0).context = std::vector<std::string>{"a", "z"};
     }},
    {"index out of range", PathOp::replace, "/pages/main/buttons/b1/context/5", R"("z")", {}},
    {"negative index", PathOp::replace, "/pages/main/buttons/b1/context/-1", R"("z")", {}},
    {"index with sign", PathOp::replace, "/pages/main/buttons/b1/context/+0", R"("z")",
     [](ConfigPage& p) {
         // +0 is read as 0, while 1x is refused, because the whole segment has to be a number.
         entryButton(p, 0).context = std::vector<std::string>{"z", "b"};
     }},
    {"index with garbage", PathOp::replace, "/pages/main/buttons/b1/context/1x", R"("z")", {}},
    {"append", PathOp::add, "/pages/main/buttons/b1/context/-", R"("c")",
     [](ConfigPage& p) {
         entryButton(p, 0).context = std::vector<std::string>{"a", "b", "c"};
     }},
    {"insert at the front", PathOp::add, "/pages/main/buttons/b1/context/0", R"("c")",
     [](ConfigPage& p) {
         // An add puts the text in front of the one at that index, so a and b move back.
         entryButton(p, 0).context = std::vector<std::string>{"c", "a", "b"};
     }},
    {"insert at the length", PathOp::add, "/pages/main/buttons/b1/context/2", R"("c")",
     [](ConfigPage& p) {
         // The length, 2, is the highest index an add takes, and there it appends just as the dash
         // does; 3 is refused.
         entryButton(p, 0).context = std::vector<std::string>{"a", "b", "c"};
     }},
    {"insert beyond the length", PathOp::add, "/pages/main/buttons/b1/context/3", R"("c")", {}},
    {"remove by index", PathOp::remove, "/pages/main/buttons/b1/context/0", nullptr,
     [](ConfigPage& p) { entryButton(p, 0).context = std::vector<std::string>{"b"}; }},

    // Lists of identified elements keep their ids.
    {"add identified",
     PathOp::add,
     "/pages/main/buttons/b1/providerActions/-",
     R"({"id":"y","label":"Y","destructive":false})",
     {}},
    {"add identified by its id",
     PathOp::add,
     "/pages/main/buttons/b1/providerActions/y",
     R"({"id":"y","label":"Y","destructive":false})",
     {}},
    {"add a taken id",
     PathOp::add,
     "/pages/main/buttons/b1/providerActions/x",
     R"({"id":"x","label":"Y","destructive":false})",
     {}},
    {"remove identified", PathOp::remove, "/pages/main/buttons/b1/providerActions/x", nullptr, {}},
    {"replace changing the id",
     PathOp::replace,
     "/pages/main/buttons/b1/providerActions/x",
     R"({"id":"z","label":"X","destructive":false})",
     {}},
    {"replace keeping the id", PathOp::replace, "/pages/main/buttons/b1/providerActions/x",
     R"({"id":"x","label":"Merge","destructive":true})",
     [](ConfigPage& p) {
         // Elements with an id are addressed by it and may be rewritten as long as the id stays x.
         // Adding to or removing from such a list is refused, so its set of ids stays the same.
         // The third member has no counterpart in the JSON, hence nullopt.
         entryButton(p, 0).providerActions.owned()[0] = ProviderAction{"x", "Merge", std::nullopt, true};
     }},
    {"member of an identified element", PathOp::replace, "/pages/main/buttons/b1/providerActions/x/label", R"("L")",
     [](ConfigPage& p) { entryButton(p, 0).providerActions.owned()[0].label = "L"; }},
    {"renaming inside an element", PathOp::replace, "/pages/main/buttons/b1/providerActions/x/id", R"("w")", {}},
};

TEST(ConfigPageDiffApplierTest, SingleChanges) {
    const ConfigPage page = fixturePage();
    for (const ApplierCase& c : kCases) {
        SCOPED_TRACE(c.name);
        PathChange change{c.op, c.path, std::nullopt};
        // Whole numbers have to stay whole from here on: 9007199254740993 is 2^53 + 1, which a
        // double can't hold and would round to 9007199254740992, so that row fails if the number
        // passes through one.
        if (c.value != nullptr) change.value = *parseJSON(c.value);
        auto result = applyingSingleButtonPropertyChange(change, page);
        if (!c.expected) {
            // The message is built on failure alone, that is when there is a result to
            // dereference.
            EXPECT_FALSE(result) << coding_test::jsonText(codec::encodeJSON(*result));
            continue;
        }
        ConfigPage expected = page;
        c.expected(expected);
        // Ends the test, and with it the rows still to come, before a missing result is
        // dereferenced.
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, expected) << coding_test::jsonText(codec::encodeJSON(*result));
    }
    // The rows share one page, so a change written into it in place would spoil those that follow.
    EXPECT_EQ(page, fixturePage());
}

// What the host's diff engine sends for edits inside buttons, the phone applies to its page.
TEST(ConfigPageDiffApplierTest, AppliesTheDiffEnginesChanges) {
    Config before;
    before.pages = {fixturePage()};
    Config after = before;
    ConfigPage& page = after.pages[0];
    entryButton(page, 0).label = "Renamed";
    entryButton(page, 0).count = 4;
    // The canonical tree turns 4.0 into the integer 4, so the applier has to take a whole number
    // for a field that can hold fractions.
    entryButton(page, 0).silenceTimeout = 4.0;
    // The length stays at two, so the engine sends a replace at context/1 and not the whole list.
    entryButton(page, 0).context = std::vector<std::string>{"a", "c"};
    member(page, 0).checked = true;
    member(page, 1).color = "#123456";

    auto diff = ConfigDiffEngine::diff(before, after);
    ASSERT_TRUE(diff && diff->changes);
    ConfigPage phonePage = before.pages[0];
    // A change builds on the page left by the one before it, so a single refusal ends the test.
    for (const PathChange& change : *diff->changes) {
        auto applied = applyingSingleButtonPropertyChange(change, phonePage);
        ASSERT_TRUE(applied) << change.path << " " << coding_test::jsonText(codec::encodeJSON(change));
        phonePage = std::move(*applied);
    }
    EXPECT_EQ(phonePage, after.pages[0]);
}

}  // namespace
}  // namespace corvane
