/*
 * Runs the discovery service against stub providers whose pages and defaults the tests set, and
 * checks the groups, buttons, paging state and routes that come back. A test fills a stub, builds
 * a service on it, passes a configuration through a full discovery or a rediscovery, then reads
 * the returned page map and the service's tables. The service carries its routing, paging and
 * earlier groups from one run to the next, so the later tests depend on the order of their calls.
 * Title casing, folder names, template filling and group ordering are also tested directly,
 * without a service.
 */
#include "host/discovery/DiscoveredButtons.h"
#include "host/discovery/DiscoveredGroupSettings.h"
#include "host/discovery/DiscoveryService.h"
#include "host/discovery/GroupOrder.h"
#include "tests/host/discovery/DiscoveryTestSupport.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace corvane {
namespace {

using namespace discovery_test;
using host_test::LogCapture;
using Strings = std::vector<std::string>;

// A missing page, an index past the end or an entry that is a plain button is recorded as a
// failure, but the test goes on with an empty group. That group is static so that the returned
// reference stays valid. On success the reference points into the caller's groups, so those must
// outlive its use.
const ButtonGroup& groupAt(const DiscoveredGroups& groups, const std::string& pageId, std::size_t index) {
    static const ButtonGroup none;
    auto page = groups.find(pageId);
    if (page == groups.end() || index >= page->second.size() || !page->second[index].isGroup()) {
        ADD_FAILURE() << "no group " << index << " on page " << pageId;
        return none;
    }
    return *page->second[index].group();
}

DiscoveryConfig deck(std::vector<ProviderConfig> providers) { return DiscoveryConfig{std::move(providers)}; }

class DiscoveryServiceTest : public ::testing::Test {
protected:
    // The fixture keeps its own handle on the stubs it gives the service. A test can therefore
    // change a page between two discoveries, and read the recorded calls afterwards. GoogleTest
    // builds a new fixture for each test, so stub settings and captured log lines do not carry
    // over.
    std::shared_ptr<StubProvider> git = std::make_shared<StubProvider>("git");
    std::shared_ptr<StubProvider> beads = std::make_shared<StubProvider>("beads");
    LogCapture log;

    DiscoveryService makeService() { return DiscoveryService({git, beads}); }
};

TEST_F(DiscoveryServiceTest, GroupsAndButtonsCarryTheirItemsAndSettings) {
    host_test::TemporaryHome home;
    DiscoveredItem main = item("main", "branch", "Main");
    main.description = "default branch";
    // Two of these keys collide with ones the service writes itself. The expected map further down
    // shows that the service's values win: "_group" ends as "branch" and "_description" as
    // "default branch", while "sha" passes through.
    main.metadata = std::map<std::string, std::string>{{"sha", "abc"}, {"_group", "theirs"}, {"_description", "x"}};
    main.enabled = false;
    main.hasChildren = true;
    main.actions = std::vector<ProviderAction>{{"pull", "Pull", std::nullopt, false, std::nullopt}};
    main.detailFields = std::vector<DetailField>{{"sha", "SHA", "abc", std::nullopt, std::nullopt}};
    // This item sets its own icon, colour, action and prompt, where the first one leaves them
    // unset. The pair shows both the item's own value and the fallback within the same group.
    DiscoveredItem feature = item("feature/x", "branch", "Feature X");
    feature.icon = "star";
    feature.color = "#FF0000";
    feature.action = "paste";
    feature.promptOverride = "keep {{name}} as is";
    feature.sourcePath = "/repo";
    git->page = DiscoveryPage{{main, feature, item("README.md", "changes")}, {}, {}};
    // Defaults exist for "branch" alone and the entry's settings below name "changes" alone, so
    // each of the two groups takes its values from a different source.
    git->defaults["branch"] = GroupDefaults{"Branches", "#00FF00", "arrow.branch", "checkout {{name}}", "alpha"};

    ProviderConfig config = entry("git", "work");
    config.projectDir = "~/code/shop";
    GroupTypeConfig changes;
    changes.label = "Edits";
    changes.color = "#0000FF";
    changes.icon = "pencil";
    changes.promptTemplate = "diff {{name}}";
    changes.sortOrder = "none";
    // An empty trigger list is a setting in its own right. It must come out as an empty list,
    // whereas the branch group, with no setting, must come out with no value.
    changes.triggers = std::vector<Trigger>{};
    changes.triggerMatch = "any";
    changes.collapsed = false;
    config.groups = std::map<std::string, GroupTypeConfig>{{"changes", changes}};

    auto service = makeService();
    const auto groups = discoverAll(service, deck({config}));

    ASSERT_EQ(groups.size(), 1u);
    // The stub's default order is "*": available keys by character code.
    EXPECT_EQ(entryIds(groups, "work"), (Strings{"git-branch", "git-changes"}));

    const ButtonGroup& branch = groupAt(groups, "work", 0);
    EXPECT_EQ(branch.label, "Branches \u2013 shop") << "the folder suffix follows a default label too";
    EXPECT_EQ(branch.color, "#00FF00");
    EXPECT_EQ(branch.sortOrder, "alpha");
    EXPECT_EQ(branch.collapsed, true);
    EXPECT_EQ(branch.triggers, std::nullopt);
    EXPECT_EQ(branch.triggerMatch, std::nullopt);
    EXPECT_EQ(branch.visible, std::nullopt);
    EXPECT_EQ(branch.enabled, std::nullopt);
    EXPECT_EQ(branch.hasMore, std::nullopt);
    EXPECT_EQ(branch.totalCount, std::nullopt);
    EXPECT_EQ(branch.provider, "git");
    // A button id is "discovery-", the group id, a hyphen and the item name, so "main" in
    // "git-branch" gives "discovery-git-branch-main". The slash in "feature/x" is kept as it is.
    // Items stay in the order the provider's page listed them.
    EXPECT_EQ(buttonIds(branch.buttons), (Strings{"discovery-git-branch-main", "discovery-git-branch-feature/x"}));

    // The first item names no icon, prompt or action, so the icon and the template come from the
    // group's defaults and the action falls back to "inject".
    const ButtonConfig& first = branch.buttons[0];
    EXPECT_EQ(first.label, "Main");
    EXPECT_EQ(first.icon, "arrow.branch");
    EXPECT_EQ(first.prompt, "checkout main");
    EXPECT_EQ(first.color, std::nullopt) << "the group colour is not copied";
    EXPECT_EQ(first.action, "inject");
    EXPECT_EQ(first.groupId, "git-branch");
    EXPECT_EQ(first.metadata,
              (std::map<std::string, std::string>{
                  {"sha", "abc"}, {"_provider", "git"}, {"_group", "branch"}, {"_description", "default branch"}}));
    EXPECT_EQ(first.enabled, false);
    EXPECT_EQ(first.hasChildren, true);
    EXPECT_EQ(first.providerActions, main.actions);
    EXPECT_EQ(first.detailFields, main.detailFields);

    const ButtonConfig& second = branch.buttons[1];
    EXPECT_EQ(second.icon, "star");
    EXPECT_EQ(second.color, "#FF0000");
    EXPECT_EQ(second.action, "paste");
    // A prompt override bypasses template filling: its "{{name}}" stays literal instead of
    // becoming "feature/x".
    EXPECT_EQ(second.prompt, "keep {{name}} as is");
    // The whole map is compared, so this also proves that an item without a description gets no
    // "_description" key, not an empty one.
    EXPECT_EQ(second.metadata, (std::map<std::string, std::string>{{"_provider", "git"}, {"_group", "branch"}}));
    EXPECT_EQ(second.hasChildren, std::nullopt);
    EXPECT_EQ(second.providerActions, std::nullopt);

    const ButtonGroup& edits = groupAt(groups, "work", 1);
    EXPECT_EQ(edits.label, "Edits \u2013 shop");
    EXPECT_EQ(edits.color, "#0000FF");
    EXPECT_EQ(edits.sortOrder, "none");
    EXPECT_EQ(edits.collapsed, false);
    EXPECT_EQ(edits.triggers, std::vector<Trigger>{});
    EXPECT_EQ(edits.triggerMatch, "any");
    ASSERT_EQ(edits.buttons.size(), 1u);
    EXPECT_EQ(edits.buttons[0].icon, "pencil");
    EXPECT_EQ(edits.buttons[0].prompt, "diff README.md");
}

TEST_F(DiscoveryServiceTest, SettingsFallBackToTheProviderAndTheKey) {
    // The group has neither provider defaults nor entry settings, which leaves the last fallbacks:
    // the title-cased key as label, and the provider's own colour, icon and sort order. The entry
    // has no project folder, so the label gets no suffix.
    git->page = DiscoveryPage{{item("a", "in-progress")}};
    git->sortOrder = "recent";
    auto service = makeService();
    // The group is copied, not bound to a reference, because the map returned by the discovery is
    // a temporary that is gone after this statement.
    const ButtonGroup group = groupAt(discoverAll(service, deck({entry("git", "p")})), "p", 0);
    EXPECT_EQ(group.label, "In Progress");
    EXPECT_EQ(group.color, "#123456");
    EXPECT_EQ(group.sortOrder, "recent");
    EXPECT_EQ(group.buttons.at(0).icon, "stub.icon");
    EXPECT_EQ(group.buttons.at(0).prompt, "a") << "the template is {{name}}";
}

TEST(DiscoveredGroupSettings, TitleCaseAndProjectFolderName) {
    // Hyphens separate words and underscores do not. Empty pieces vanish, so "--a--bC-" yields
    // just "A BC", and letters after the first keep their case. Upper-casing follows Unicode and
    // may lengthen the text, as when one sharp s becomes "SS".
    const std::pair<const char*, const char*> titles[] = {
        {"in-progress", "In Progress"},
        {"in_progress", "In_progress"},
        {"branch", "Branch"},
        {"--a--bC-", "A BC"},
        {"", ""},
        {"\u00e9lan-\u00df", "\u00c9lan SS"},
    };
    for (const auto& [key, title] : titles) EXPECT_EQ(DiscoveredGroupSettings::titleCase(key), title) << key;

    // The "~" row below takes its expected name from this home's path, so the home has to exist
    // before the table is built.
    host_test::TemporaryHome home;
    // The name is the last path component, with a trailing slash ignored. The root has no
    // component and stays "/", and a lone "~" gives the name of the home directory itself.
    const std::pair<const char*, std::string> folders[] = {
        {"~/code/shop", "shop"},
        {"/srv/repo/", "repo"},
        {"relative/dir", "dir"},
        {"plain", "plain"},
        {"/", "/"},
        {"~", home.path().section('/', -1).toStdString()},
        {"~other/x", "x"},
    };
    for (const auto& [dir, name] : folders) EXPECT_EQ(DiscoveredGroupSettings::projectFolderName(dir), name) << dir;
}

TEST(DiscoveredButtons, TemplatePlaceholdersAreFilledInOrder) {
    DiscoveredItem plain = item("a", "g", "A");
    // The item has no description, so its placeholder becomes empty text and the blank before it
    // remains.
    EXPECT_EQ(DiscoveredButtons::fillTemplate("Open {{name}} ({{label}}): {{description}}", plain), "Open a (A): ");
    // A name that reads as a later placeholder is filled by that step; a label that reads as
    // an earlier one is not.
    DiscoveredItem tricky = item("{{label}}", "g", "{{name}} and {{description}}");
    tricky.description = "D";
    // The steps run name, label, description. The first "{{name}}" becomes "{{label}}", then
    // "{{name}} and {{description}}", then "{{name}} and D"; the name step is over by then, so
    // that "{{name}}" stays. Matching is case-sensitive, which leaves "{{NAME}}" alone.
    EXPECT_EQ(DiscoveredButtons::fillTemplate("{{name}}|{{NAME}}|{{name}}", tricky),
              "{{name}} and D|{{NAME}}|{{name}} and D");
    EXPECT_EQ(DiscoveredButtons::fillTemplate("no placeholders", tricky), "no placeholders");
}

TEST(GroupOrder, WildcardStandsForTheUnlistedKeysInCharacterOrder) {
    const std::set<std::string> keys = {"stashes", "branch", "changes", "commits"};
    struct Case {
        Strings order;
        Strings expanded;
    };
    // A wildcard leaves out keys named anywhere in the order, even after it: with "*", "branch",
    // "gone" it yields changes, commits and stashes, and branch follows in its own place. Repeated
    // names and repeated wildcards are each expanded again. A named key that is not available,
    // such as "gone", is kept at this stage.
    const Case cases[] = {
        {{"changes", "*"}, {"changes", "branch", "commits", "stashes"}},
        {{"commits"}, {"commits"}},
        {{"*", "*"}, {"branch", "changes", "commits", "stashes", "branch", "changes", "commits", "stashes"}},
        {{"*", "branch", "gone"}, {"changes", "commits", "stashes", "branch", "gone"}},
        {{"commits", "commits"}, {"commits", "commits"}},
        {{}, {}},
    };
    for (const Case& testCase : cases) EXPECT_EQ(GroupOrder::expand(testCase.order, keys), testCase.expanded);
    // The order goes by character code and not by language rules, so the capital "B" comes before
    // "a" and the accented letter comes after "b".
    EXPECT_EQ(GroupOrder::expand({"*"}, {"b", "B", "a", "\u00e4"}), (Strings{"B", "a", "b", "\u00e4"}));
}

TEST_F(DiscoveryServiceTest, GroupOrderDecidesWhichGroupsAppearAndHowOften) {
    // The items arrive in an order that matches none of the expected results, so the provider's
    // item order cannot be mistaken for the group order.
    git->page = DiscoveryPage{{item("1", "stashes"), item("2", "branch"), item("3", "changes"), item("4", "commits")}};
    // The provider's own order applies just to the first case, where the entry gives none. An
    // entry's order replaces it entirely and is not merged with it.
    git->order = {"branch"};
    struct Case {
        std::optional<Strings> entryOrder;
        Strings groups;
    };
    // Unlike the bare expansion, a discovery drops a named key that has no items, as "missing"
    // shows. A key expanded twice puts its group on the page twice under the same id.
    const Case cases[] = {
        {std::nullopt, {"git-branch"}},
        {Strings{"changes", "*"}, {"git-changes", "git-branch", "git-commits", "git-stashes"}},
        {Strings{"*", "*"},
         {"git-branch", "git-changes", "git-commits", "git-stashes", "git-branch", "git-changes", "git-commits",
          "git-stashes"}},
        {Strings{"missing", "commits"}, {"git-commits"}},
    };
    auto service = makeService();
    for (const Case& testCase : cases) {
        ProviderConfig config = entry("git", "p");
        config.groupOrder = testCase.entryOrder;
        EXPECT_EQ(entryIds(discoverAll(service, deck({config})), "p"), testCase.groups);
    }
}

TEST_F(DiscoveryServiceTest, CursorsAndTotalsBecomePagingStateAndRoutes) {
    // The page holds its items, then cursors by group key, then totals by group key. The cursor
    // for "zzz" belongs to no group found here and must leave no paging state, which is why one
    // entry is expected below.
    git->page = DiscoveryPage{{item("1", "a"), item("2", "b")}, {{"a", "c1"}, {"zzz", "c9"}}, {{"a", 7}, {"b", 3}}};
    GroupTypeConfig override;
    override.icon = "bolt";
    override.promptTemplate = "run {{name}}";
    // The entry's own id replaces the provider type as the prefix of its group ids, so the tables
    // are keyed "mine-a" and "mine-b" and not "git-a".
    ProviderConfig config = entry("git", "p", "mine");
    config.groups = std::map<std::string, GroupTypeConfig>{{"a", override}};
    auto service = makeService();
    const auto groups = discoverAll(service, deck({config}));

    EXPECT_EQ(groupAt(groups, "p", 0).hasMore, true);
    EXPECT_EQ(groupAt(groups, "p", 0).totalCount, 7);
    // A total does not imply further pages. Group "b" has a total but no cursor, so its flag stays
    // unset instead of becoming false.
    EXPECT_EQ(groupAt(groups, "p", 1).hasMore, std::nullopt);
    EXPECT_EQ(groupAt(groups, "p", 1).totalCount, 3);

    ASSERT_EQ(service.paginationState().size(), 1u);
    const auto& paging = service.paginationState().at("mine-a");
    EXPECT_EQ(paging.providerType, "git");
    EXPECT_EQ(paging.providerConfig, config);
    EXPECT_EQ(paging.groupKey, "a");
    EXPECT_EQ(paging.cursor, "c1");
    EXPECT_EQ(paging.icon, "bolt");
    EXPECT_EQ(paging.promptTemplate, "run {{name}}");

    // Both groups get a route, whether or not they have a cursor, unlike the paging table above.
    ASSERT_EQ(service.providerRouting().size(), 2u);
    EXPECT_EQ(service.providerRouting().at("mine-b").type, "git");
    EXPECT_EQ(service.providerRouting().at("mine-b").config, config);
}

TEST_F(DiscoveryServiceTest, FullDiscoveryLogsAndSkipsWhatItCannotPlace) {
    git->page = DiscoveryPage{{item("1", "a"), item("2", "a")}};
    auto service = makeService();

    auto groups = discoverAll(service, deck({}));
    EXPECT_TRUE(groups.empty());
    EXPECT_TRUE(service.providerRouting().empty());
    EXPECT_EQ(log.messages("DiscoveryService"), std::vector<QString>{"Discovery complete: 0 buttons across 0 page(s)"});

    log.clear();
    // One entry for each outcome: an unknown type, a provider that finds nothing, one with no page
    // to go to, and one that is placed. The two git entries have different ids, so no duplicate
    // warning joins the expected messages.
    groups = discoverAll(service, deck({entry("nope", "p"), entry("beads"), entry("git"), entry("git", "q", "x")}));
    EXPECT_EQ(git->discoverCalls.size(), 2u) << "an entry without target page still runs its provider";
    // The summary counts placed buttons. The git provider returned two items to each of its two
    // entries, yet the total is 2 and not 4, because one entry had no page.
    EXPECT_EQ(log.messages("DiscoveryService"),
              (std::vector<QString>{"Unknown provider type: nope", "Provider beads discovered 0 items",
                                    "Provider git has no targetPage, skipping",
                                    "Discovery complete: 2 buttons across 1 page(s)"}));
    EXPECT_EQ(entryIds(groups, "q"), Strings{"x-a"});
    const auto levels = log.lines();
    EXPECT_EQ(levels[0].type, QtDebugMsg);
    EXPECT_EQ(levels[2].type, QtCriticalMsg);
    EXPECT_EQ(levels[3].type, QtInfoMsg);
}

TEST_F(DiscoveryServiceTest, RepeatedProviderIdsAreLoggedAndAllDiscovered) {
    git->page = DiscoveryPage{{item("main", "branch")}};
    beads->page = DiscoveryPage{{item("b1", "open")}};
    auto service = makeService();
    // An entry without an id goes by its type, so these resolve to git, git, a and a. The clash is
    // on the resolved id: the two "a" entries collide although their types differ.
    const auto groups = discoverAll(service, deck({entry("git", "one"), entry("git", "two"), entry("beads", "one", "a"),
                                                   entry("git", "one", "a")}));
    EXPECT_EQ(
        log.messages("DiscoveryService").front(),
        "Duplicate provider IDs: a, git. Use the 'id' field to disambiguate multiple providers of the same type.");
    // Entries aimed at the same page add their groups in configuration order, and a repeated id
    // does not make a later entry replace an earlier one there.
    EXPECT_EQ(entryIds(groups, "one"), (Strings{"git-branch", "a-open", "a-branch"}));
    EXPECT_EQ(entryIds(groups, "two"), Strings{"git-branch"});
    // Routes are keyed by group id, so the two "git-branch" groups share one slot even though both
    // appear on their pages.
    EXPECT_EQ(service.providerRouting().at("git-branch").config.targetPage, "two") << "the later entry's route wins";
}

TEST_F(DiscoveryServiceTest, AFullDiscoveryForgetsGroupsItNoLongerProduces) {
    git->page = DiscoveryPage{{item("1", "a")}, {{"a", "next"}}, {}};
    auto service = makeService();
    discoverAll(service, deck({entry("git", "p")}));
    EXPECT_EQ(service.providerRouting().size(), 1u);
    EXPECT_EQ(service.paginationState().size(), 1u);
    // With no items the entry makes no group, so the page is absent from the result, and the route
    // and paging entry of the first run must go as well.
    git->page = {};
    EXPECT_TRUE(discoverAll(service, deck({entry("git", "p")})).empty());
    EXPECT_TRUE(service.providerRouting().empty());
    EXPECT_TRUE(service.paginationState().empty());
}

TEST_F(DiscoveryServiceTest, RediscoveryReplacesTheEntriesOfOneProviderIdPrefix) {
    git->page = DiscoveryPage{{item("1", "a")}, {{"a", "next"}}, {}};
    beads->page = DiscoveryPage{{item("1", "b")}, {{"b", "next"}}, {}};
    auto service = makeService();
    const ProviderConfig plainGit = entry("git", "p");
    // The three ids are chosen around the prefix "git-": "git-docs" begins with it, while "gitlab"
    // merely begins with "git" and must keep its entries.
    discoverAll(service, deck({plainGit, entry("git", "p", "git-docs"), entry("beads", "p", "gitlab")}));
    EXPECT_EQ(service.providerRouting().size(), 3u);

    git->page = DiscoveryPage{{item("2", "c")}};
    const auto groups = rediscover(service, plainGit);
    EXPECT_EQ(entryIds(groups, "p"), Strings{"git-c"});
    Strings routed;
    for (const auto& [groupId, route] : service.providerRouting()) routed.push_back(groupId);
    EXPECT_EQ(routed, (Strings{"git-c", "gitlab-b"})) << "git-docs shares the prefix \"git-\" and goes too";
    // The new page for "git" has no cursor and the old "git-a" and "git-docs-a" states are gone,
    // which leaves the state of "gitlab-b".
    EXPECT_EQ(service.paginationState().size(), 1u);

    log.clear();
    // An unknown type still gives back a result, an empty one. Had nothing come back at all, as
    // for a superseded run, the helper would have failed the test.
    EXPECT_TRUE(rediscover(service, entry("nope", "p")).empty());
    EXPECT_EQ(log.messages("DiscoveryService"), std::vector<QString>{"Unknown provider type for re-discovery: nope"});
}

// A group found again from equal items and settings is the one handed out before (shared, so
// the decks that show it compare it by pointer); one whose items, paging or settings changed is
// built anew. Another entry of the same provider keeps its own groups.
TEST_F(DiscoveryServiceTest, AGroupFoundAsBeforeIsHandedOutAgain) {
    git->page = DiscoveryPage{{item("1", "a"), item("2", "b"), item("3", "c")}, {}, {}};
    auto service = makeService();
    ProviderConfig config = entry("git", "p");
    const ProviderConfig other = entry("git", "q", "other");
    // This result stays alive for the whole test. The checks compare addresses, and a rebuilt
    // group could otherwise be placed where a released one had been and look like the same object.
    const auto first = discoverAll(service, deck({config, other}));
    const auto at = [](const DiscoveredGroups& groups, const std::string& page, std::size_t index) {
        return &groups.at(page)[index];
    };

    // Group "a" is left as it was, "b" gets a new item label, and "c" keeps its item but gains a
    // total. Reuse is thus decided for each group separately, not for the page as a whole.
    git->page = DiscoveryPage{{item("1", "a"), item("2", "b", "changed"), item("3", "c")}, {}, {{"c", 7}}};
    const auto second = rediscover(service, config);
    EXPECT_EQ(at(second, "p", 0), at(first, "p", 0)) << "same items";
    EXPECT_NE(at(second, "p", 1), at(first, "p", 1)) << "an item changed";
    EXPECT_EQ(second.at("p")[1].group()->buttons[0].label, "changed");
    EXPECT_NE(at(second, "p", 2), at(first, "p", 2)) << "the total changed";
    EXPECT_EQ(second.at("p")[2].group()->totalCount, 7);

    // Item "a" is the same as before, so the new label is what must force a rebuild of its group.
    // The order also cuts the page down to that one group.
    config.groupOrder = std::vector<std::string>{"a"};
    GroupTypeConfig renamed;
    renamed.label = "Renamed";
    config.groups = std::map<std::string, GroupTypeConfig>{{"a", renamed}};
    const auto third = rediscover(service, config);
    ASSERT_EQ(third.at("p").size(), 1u);
    EXPECT_NE(at(third, "p", 0), at(first, "p", 0)) << "its settings changed";
    EXPECT_EQ(third.at("p")[0].group()->label, "Renamed");

    // The original page is restored so that the other entry finds what it found at first. The two
    // rediscoveries in between ran under a different id and must not have displaced its groups.
    git->page = DiscoveryPage{{item("1", "a"), item("2", "b"), item("3", "c")}, {}, {}};
    EXPECT_EQ(at(rediscover(service, other), "q", 1), at(first, "q", 1)) << "the other entry kept its groups";
}

// A rediscovery that finds an entry's page as it was hands out the groups it made of it before
// and leaves the tables as making them again would: its paging back at the page's cursors,
// and the routes of ids it shares a prefix with gone. Another entry with the same id, or the
// same entry with other settings, makes its groups again.
TEST_F(DiscoveryServiceTest, APageFoundAsBeforeGivesBackWhatItMadeBefore) {
    git->page = DiscoveryPage{{item("1", "a"), item("2", "b")}, {{"a", "c1"}}, {}};
    git->more = [](const std::string&, const std::string&) {
        return DiscoveryPage{{item("3", "a")}, {{"a", "c2"}}, {}};
    };
    auto service = makeService();
    ProviderConfig config = entry("git", "p");
    const auto first = discoverAll(service, deck({config, entry("git", "q", "git-docs")}));
    // Fetching more moves the stored cursor of "git-a" from "c1" to "c2". Without this step the
    // later check for "c1" would pass even if the reused page left the paging state untouched.
    ASSERT_TRUE(fetchMore(service, "git-a"));
    ASSERT_EQ(service.paginationState().at("git-a").cursor, "c2");

    // The provider returns the same page as at first, so the same group objects are expected, yet
    // the tables must still be updated: the cursor returns to "c1" and the "git-docs" routes are
    // dropped.
    const auto again = rediscover(service, config);
    ASSERT_EQ(again.size(), 1u);
    ASSERT_EQ(again.at("p").size(), 2u);
    EXPECT_EQ(&again.at("p")[0], &first.at("p")[0]);
    EXPECT_EQ(&again.at("p")[1], &first.at("p")[1]);
    EXPECT_EQ(service.paginationState().at("git-a").cursor, "c1");
    Strings routed;
    for (const auto& [groupId, route] : service.providerRouting()) routed.push_back(groupId);
    EXPECT_EQ(routed, (Strings{"git-a", "git-b"}));
    // Rediscovering the longer id brings its two routes back. Its prefix "git-docs-" does not
    // match "git-a" or "git-b", so four routes stand afterwards.
    EXPECT_EQ(entryIds(rediscover(service, entry("git", "q", "git-docs")), "q"), (Strings{"git-docs-a", "git-docs-b"}));
    EXPECT_EQ(service.providerRouting().size(), 4u);

    // This entry shares the id "git" and finds an equal page but targets "r". Handing back the
    // remembered result would put the groups on "p".
    EXPECT_EQ(entryIds(rediscover(service, entry("git", "r")), "r"), (Strings{"git-a", "git-b"}))
        << "another entry with the id";
    config.groupOrder = std::vector<std::string>{"b"};
    EXPECT_EQ(entryIds(rediscover(service, config), "p"), Strings{"git-b"}) << "the entry's settings changed";
    // Group "a" is no longer in the entry's order, so its paging state must go even though the
    // provider's page still carries a cursor for it.
    EXPECT_FALSE(service.paginationState().contains("git-a"));
}

TEST(DiscoveryServicePush, PushProvidersAreTheEntriesOfPushCapableTypes) {
    auto push = std::make_shared<StubPushProvider>("live");
    auto plain = std::make_shared<StubProvider>("plain");
    DiscoveryService service({push, plain});
    // The entries with a plain or an unregistered type are left out, and the others keep their
    // configuration order. The lookup works from the configuration, with no discovery run
    // beforehand.
    const auto entries = service.pushProviders(
        deck({entry("plain"), entry("live", "p", "one"), entry("unknown"), entry("live", "q", "two")}));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].provider, push);
    EXPECT_EQ(entries[0].config.resolvedId(), "one");
    EXPECT_EQ(entries[1].provider, push) << "one instance serves every entry of its type";
    EXPECT_EQ(entries[1].config.resolvedId(), "two");
}

TEST(DiscoveryServiceRegistry, TheFirstProviderOfATypeIsKept) {
    auto first = std::make_shared<StubProvider>("git");
    auto second = std::make_shared<StubProvider>("git");
    first->page = DiscoveryPage{{item("1", "a")}};
    // Both stubs claim the type "git". The call counts below show which one the service kept, and
    // that the later one neither replaces it nor runs beside it.
    DiscoveryService service({first, second});
    discoverAll(service, deck({entry("git", "p")}));
    EXPECT_EQ(first->discoverCalls.size(), 1u);
    EXPECT_TRUE(second->discoverCalls.empty());
}

}  // namespace
}  // namespace corvane
