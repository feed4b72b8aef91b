// The diff skips pages whose records are equal without encoding them, and the diff of decks
// that share their pages (diffSharing) reads no shared page and encodes only the changed
// entries of a page. These cases change one member anywhere on a page (the page's own
// settings, any entry, a group and its members, the list of entries) and check that both find
// the change exactly as the comparison of the two whole trees finds it, and that an
// unencodable number on a page they read still stops them.

#include "core/services/ConfigDiffEngine.h"

#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace corvane {
namespace {

// The helpers below rely on this layout: middle is the page at index 1, and its entries are the
// buttons a and b at 0 and 1, the group g at 2 and the button c at 3. The pages on either side let
// a case change something outside middle.
constexpr std::string_view deckText = R"(version: 1
grid: {columns: 3}
pages:
  - id: first
    buttons: [{id: f, label: F}]
  - id: middle
    label: Middle
    triggers: [{type: wifi, match: home}]
    buttons:
      - {id: a, label: A, action: keystroke, keystroke: cmd+z}
      - id: b
        label: B
        action: restApi
        httpHeaders: {Accept: text/plain}
        metadata: {k: v}
      - group:
          id: g
          label: G
          color: "#FF0000"
          buttons:
            - {id: m1, label: M1}
            - {id: m2, label: M2}
            - {id: m3, label: M3, silenceTimeout: 1.5}
      - id: c
        label: C
        silenceTimeout: 2.5
        detailFields: [{id: d, label: D, value: "1"}]
  - id: last
    buttons: [{id: l1, label: L1}, {id: l2, label: L2}]
)";

Config baseDeck() { return coding_test::decodedYAML<Config>(deckText); }

ConfigPage& middle(Config& config) { return config.pages.at(1); }
// A wrong index makes at() throw, but the pointer from button() is not checked. Index 2 is the
// group, so it must not be passed here.
ButtonConfig& entry(Config& config, std::size_t index) { return *middle(config).buttons.at(index).button(); }
ButtonGroup& group(Config& config) { return *middle(config).buttons.at(2).group(); }
ButtonConfig& member(Config& config, std::size_t index) { return group(config).buttons.at(index); }

// One edit of a deck, with the name that is shown when its case fails.
struct Change {
    std::string name;
    std::function<void(Config&)> apply;
};

const std::vector<Change>& changesAnywhereOnAPage() {
    // Each edit is applied alone to a copy of the base deck and must alter the canonical tree.
    // Some aim at matching by id: an entry turns into a group but keeps the id a, an id is
    // renamed, and b takes the id a so that two entries share it. Others change the length or the
    // order of the list of entries.
    static const std::vector<Change> changes = {
        {"page label", [](Config& c) { middle(c).label = "Other"; }},
        {"page type", [](Config& c) { middle(c).type = "list"; }},
        {"page trigger", [](Config& c) { middle(c).triggers->at(0).match = "office"; }},
        {"page trigger match", [](Config& c) { middle(c).triggerMatch = "all"; }},
        {"page chrome", [](Config& c) { middle(c).chrome = PageChrome(true); }},
        {"page sort order", [](Config& c) { middle(c).sortOrder = "alpha"; }},
        {"page visible", [](Config& c) { middle(c).visible = false; }},
        {"page enabled", [](Config& c) { middle(c).enabled = false; }},
        {"page transcriptions",
         [](Config& c) { middle(c).transcriptions = std::vector<TranscriptionData>{{.buttonId = "a"}}; }},
        {"first entry label", [](Config& c) { entry(c, 0).label = "A2"; }},
        {"first entry keystroke", [](Config& c) { entry(c, 0).keystroke = "cmd+y"; }},
        {"entry header", [](Config& c) { entry(c, 1).httpHeaders.owned().at("Accept") = "text/html"; }},
        {"entry metadata", [](Config& c) { entry(c, 1).metadata.owned().emplace("k2", "v2"); }},
        {"last entry silence timeout", [](Config& c) { entry(c, 3).silenceTimeout = 3.5; }},
        {"last entry detail field", [](Config& c) { entry(c, 3).detailFields.owned().at(0).value = "2"; }},
        {"entry becomes a group of the same id", [](Config& c) { middle(c).buttons.at(0) = ButtonGroup{.id = "a"}; }},
        {"entry added at the end", [](Config& c) { middle(c).buttons.emplace_back(ButtonConfig{.id = "z"}); }},
        {"group label", [](Config& c) { group(c).label = "H"; }},
        {"group color", [](Config& c) { group(c).color = "#00FF00"; }},
        {"group triggers", [](Config& c) { group(c).triggers = std::vector<Trigger>{{.type = "vpn"}}; }},
        {"group trigger match", [](Config& c) { group(c).triggerMatch = "any"; }},
        {"group sort order", [](Config& c) { group(c).sortOrder = "alpha"; }},
        {"group visible", [](Config& c) { group(c).visible = false; }},
        {"group enabled", [](Config& c) { group(c).enabled = false; }},
        {"group collapsed", [](Config& c) { group(c).collapsed = true; }},
        {"group has more", [](Config& c) { group(c).hasMore = true; }},
        {"group total count", [](Config& c) { group(c).totalCount = 9; }},
        {"group provider", [](Config& c) { group(c).provider = "files"; }},
        {"first member label", [](Config& c) { member(c, 0).label = "N1"; }},
        {"last member silence timeout", [](Config& c) { member(c, 2).silenceTimeout = 2.0; }},
        {"member removed", [](Config& c) { group(c).buttons.pop_back(); }},
        {"last page last entry", [](Config& c) { c.pages.back().buttons.back().button()->label = "L3"; }},
        {"entries swapped", [](Config& c) { std::swap(middle(c).buttons.at(0), middle(c).buttons.at(1)); }},
        {"entry removed", [](Config& c) { middle(c).buttons.erase(middle(c).buttons.begin() + 1); }},
        {"entry id renamed", [](Config& c) { entry(c, 0).id = "a2"; }},
        {"entry id repeated", [](Config& c) { entry(c, 1).id = "a"; }},
        {"page id renamed", [](Config& c) { middle(c).id = "centre"; }},
        {"page added", [](Config& c) { c.pages.emplace_back(ConfigPage{.id = "extra"}); }},
        {"page removed", [](Config& c) { c.pages.erase(c.pages.begin()); }},
    };
    return changes;
}

TEST(ConfigDiffPagesTest, AChangeAnywhereOnAPageIsFoundAsInTheWholeTrees) {
    const Config oldConfig = baseDeck();
    for (const Change& change : changesAnywhereOnAPage()) {
        SCOPED_TRACE(change.name);
        // Starts as a copy of the old deck and is then changed in one place, so the two decks are
        // alike everywhere else.
        Config newConfig = oldConfig;
        change.apply(newConfig);

        auto oldTree = ConfigDiffEngine::canonicalTree(oldConfig);
        auto newTree = ConfigDiffEngine::canonicalTree(newConfig);
        ASSERT_TRUE(oldTree && newTree);
        std::vector<PathChange> expected;
        ConfigDiffEngine::Path path;
        // Compares the two full trees from an empty path and appends what it finds to expected.
        // This is the yardstick for the shorter ways below, which leave out equal pages.
        ConfigDiffEngine::diffTrees(*oldTree, *newTree, path, expected);
        // An edit that left the tree alone would give an empty list, and a diff that found nothing
        // would then pass.
        ASSERT_FALSE(expected.empty()) << "the case changes nothing in the tree";

        auto diff = ConfigDiffEngine::diff(oldConfig, newConfig);
        ASSERT_TRUE(diff);
        // Compares an optional list with a plain one, so a diff without any list fails here. The
        // order of the changes counts too.
        EXPECT_EQ(diff->changes, expected);
        // The reverse diff is not compared with the whole trees. It has to find some change, and
        // diffSharing has to give the same result in this direction as well.
        auto reverse = ConfigDiffEngine::diff(newConfig, oldConfig);
        ASSERT_TRUE(reverse);
        EXPECT_TRUE(reverse->hasTreeChanges());
        EXPECT_EQ(ConfigDiffEngine::diffSharing(oldConfig, newConfig), diff);
        EXPECT_EQ(ConfigDiffEngine::diffSharing(newConfig, oldConfig), reverse);
    }
}

// A page that is the same in both decks is not encoded, yet a non-finite number on it makes
// its tree unbuildable, wherever on the page the number sits.
TEST(ConfigDiffPagesTest, InfiniteNumbersOnUnchangedPagesGiveNoDiff) {
    const double infinity = std::numeric_limits<double>::infinity();
    // The places cover the first and last entry, a group member, and the triggers of the group and
    // the page, with both signs of infinity. Entry 1 is left out because the last check of the
    // test edits it.
    const std::vector<Change> placements = {
        {"first entry", [=](Config& c) { entry(c, 0).silenceTimeout = infinity; }},
        {"last entry", [=](Config& c) { entry(c, 3).silenceTimeout = -infinity; }},
        {"group member", [=](Config& c) { member(c, 2).silenceTimeout = infinity; }},
        {"group trigger",
         [=](Config& c) { group(c).triggers = std::vector<Trigger>{{.type = "area", .radius = infinity}}; }},
        {"page trigger", [=](Config& c) { middle(c).triggers->at(0).proximity = infinity; }},
    };
    for (const Change& placement : placements) {
        SCOPED_TRACE(placement.name);
        Config oldConfig = baseDeck();
        placement.apply(oldConfig);
        // Copied after the infinite number is in place, so both decks hold it on an equal page.
        // The label edited next is on another page.
        Config newConfig = oldConfig;
        newConfig.pages.back().buttons.back().button()->label = "L3";

        EXPECT_FALSE(ConfigDiffEngine::diff(oldConfig, newConfig));
        // Even a deck compared with itself gives no diff, so finding two pages equal is not enough
        // to skip looking for such numbers.
        EXPECT_FALSE(ConfigDiffEngine::diff(oldConfig, oldConfig));

        // The decks that share their pages read only the changed page, whose other entries
        // and settings still count.
        Config changedBeside = oldConfig;
        // Entry 1 holds no infinite number in any of the placements. The refusal must therefore
        // come from another part of the same page, not from the entry that changed.
        entry(changedBeside, 1).label = "B2";
        EXPECT_FALSE(ConfigDiffEngine::diffSharing(oldConfig, changedBeside));
    }
}

}  // namespace
}  // namespace corvane
