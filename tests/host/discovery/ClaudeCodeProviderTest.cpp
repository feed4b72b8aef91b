/*
 * Checks how the Claude Code provider lists commands, agents and skills found under ~/.claude and
 * in registered plugins. Tests lay out files in a temporary home, call discover and compare
 * labels, groups, prompts, counts and log lines. User items go into the groups commands, agents
 * and skills, while a plugin's items share one group named after the plugin. Items are filtered by
 * name, sorted by label within their group and cut into pages of 20; fetchMore then continues a
 * group from the offset in its cursor, so it is called after discover. The label conversion is
 * also tested directly.
 */
#include "host/discovery/ClaudeCodeProvider.h"

#include "tests/host/discovery/DiscoveryTestSupport.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <QtCore/QDir>

namespace corvane {
namespace {

using discovery_test::itemNamed;
using host_test::LogCapture;
using Strings = std::vector<std::string>;

// The provider gets a fixed locale because label order depends on it; the sorting test builds a
// second provider to show the difference.
class ClaudeCodeProviderTest : public ::testing::Test {
protected:
    host_test::TemporaryHome home;
    ClaudeCodeProvider provider{"en_US"};
    LogCapture log;

    // An empty list leaves the filter unset, so calling entry() with no arguments means no
    // filtering at all.
    ProviderConfig entry(std::vector<std::string> include = {}, std::vector<std::string> exclude = {}) {
        ProviderConfig config;
        config.type = "claude-code";
        if (!include.empty()) config.include = std::move(include);
        if (!exclude.empty()) config.exclude = std::move(exclude);
        return config;
    }

    void writeClaude(const QString& relative, const QByteArray& contents = "Body\n") {
        home.writeFile(".claude/" + relative, contents);
    }

    // Registers plugins under ~/.claude/plugins, each installed in ~/plugins/<name>.
    void registerPlugins(const QByteArray& pluginsJSON) {
        writeClaude("plugins/installed_plugins.json", R"({"version":2,"plugins":)" + pluginsJSON + "}");
    }

    // Gives the install list for one plugin. It only writes the path into the registry and creates
    // no folder, so a plugin whose files a test never writes stands for one that is no longer
    // there.
    QByteArray install(const QString& name) {
        return R"([{"installPath":")" + home.filePath("plugins/" + name).toUtf8() + R"(","scope":"user"}])";
    }

    // Labels come in page order; an empty groupKey takes the items of all groups.
    static Strings labels(const std::vector<DiscoveredItem>& items, const std::string& groupKey = {}) {
        Strings labels;
        for (const DiscoveredItem& item : items) {
            if (groupKey.empty() || item.groupKey == groupKey) labels.push_back(item.displayLabel);
        }
        return labels;
    }
};

TEST_F(ClaudeCodeProviderTest, DescribesItselfAsTheClaudeCodeProvider) {
    EXPECT_EQ(provider.providerType(), "claude-code");
    EXPECT_EQ(provider.displayName(), "Claude Code");
    EXPECT_EQ(provider.defaultIcon(), "puzzlepiece.extension");
    EXPECT_EQ(provider.defaultColor(), "#F59E0B");
    EXPECT_EQ(provider.defaultSortOrder(), "alpha");
    EXPECT_EQ(provider.defaultGroupOrder(), (Strings{"commands", "agents", "skills", "*"}));
    const auto defaults = provider.groupDefaults();
    ASSERT_EQ(defaults.size(), 3u);
    EXPECT_EQ(defaults.at("agents").label, "Agents");
    EXPECT_EQ(defaults.at("agents").color, "#3B82F6");
    EXPECT_EQ(defaults.at("agents").icon, "person.crop.circle");
    // This template makes the prompt for user items, which leave promptOverride unset. Plugin
    // items bring their own prompt.
    EXPECT_EQ(defaults.at("skills").promptTemplate, "/{{name}}");
    EXPECT_EQ(defaults.at("commands").icon, "terminal");
}

TEST_F(ClaudeCodeProviderTest, WithoutAClaudeFolderThePageIsEmpty) {
    const DiscoveryPage page = provider.discover(entry());
    EXPECT_TRUE(page.items.empty());
    EXPECT_TRUE(page.cursors.empty());
    EXPECT_TRUE(page.totalCounts.empty());
    // One warning that names the folder.
    EXPECT_EQ(log.messages("ClaudeCodeProvider"),
              (std::vector<QString>{"Claude Code provider: " + home.filePath(".claude") +
                                    " does not exist, so it lists nothing"}));
}

TEST_F(ClaudeCodeProviderTest, UserFilesBecomeItemsNamedAfterTheirFiles) {
    // The name in the front matter is ignored for a command: the item is called "deploy-prod"
    // after its file and the label is made from that.
    writeClaude("commands/deploy-prod.md", "---\ndescription: Ship it\nname: ignored\n---\nRun the deploy\n");
    writeClaude("commands/a--b.md", "no front matter\n");
    // Neither this file nor notes.txt is listed: the suffix must be .md in lower case.
    writeClaude("commands/LOUD.MD");
    writeClaude("commands/notes.txt");
    writeClaude("agents/reviewer.md", "---\ndescription: Reviews code\n---\n");

    const DiscoveryPage page = provider.discover(entry());

    EXPECT_EQ(labels(page.items, "commands"), (Strings{"A B", "Deploy Prod"}));
    const DiscoveredItem* deploy = itemNamed(page, "deploy-prod");
    ASSERT_NE(deploy, nullptr);
    EXPECT_EQ(deploy->groupKey, "commands");
    EXPECT_EQ(deploy->description, "Ship it");
    EXPECT_EQ(deploy->promptOverride, std::nullopt) << "the group's /{{name}} makes the prompt";
    EXPECT_EQ(deploy->sourcePath, home.filePath(".claude/commands/deploy-prod.md").toStdString());
    EXPECT_EQ(deploy->metadata, std::nullopt);
    EXPECT_EQ(deploy->icon, std::nullopt);
    EXPECT_EQ(itemNamed(page, "a--b")->description, std::nullopt);
    const DiscoveredItem* reviewer = itemNamed(page, "reviewer");
    ASSERT_NE(reviewer, nullptr);
    EXPECT_EQ(reviewer->groupKey, "agents");
    EXPECT_EQ(reviewer->displayLabel, "Reviewer") << "user items never get the bold form";
    // Counts are kept per group, and a group without items, here skills, has no entry rather than
    // a zero.
    EXPECT_EQ(page.totalCounts, (std::map<std::string, std::int64_t>{{"agents", 1}, {"commands", 2}}));
    EXPECT_TRUE(log.contains("Discovered 3 Claude Code items (3 user, 0 from plugins)"));
}

TEST_F(ClaudeCodeProviderTest, ModelInvocationCanBeDisabledByAFlagWord) {
    // The bare words true, yes and on hide an item in any letter case. The quoted 'True' is plain
    // text and not a flag, so that command stays listed, as does the one set to false.
    writeClaude("commands/plain-true.md", "---\ndisable-model-invocation: true\n---\n");
    writeClaude("commands/plain-yes.md", "---\ndisable-model-invocation: yes\n---\n");
    writeClaude("commands/plain-on.md", "---\ndisable-model-invocation: On\n---\n");
    writeClaude("commands/plain-false.md", "---\ndisable-model-invocation: false\n---\n");
    writeClaude("commands/quoted-true.md", "---\ndisable-model-invocation: 'True'\n---\n");
    writeClaude("skills/hidden/SKILL.md", "---\ndisable-model-invocation: YES\n---\n");

    const DiscoveryPage page = provider.discover(entry());

    EXPECT_EQ(labels(page.items), (Strings{"Plain False", "Quoted True"}));
}

TEST_F(ClaudeCodeProviderTest, SkillsAreFoldersWithASkillFile) {
    // A skill takes its label from the name in its front matter, unlike a command. "PDF Tools" has
    // no hyphen and is shown as written, "pdf-tools" becomes "Pdf Tools", and a skill without
    // front matter uses its folder name.
    writeClaude("skills/pdf/SKILL.md", "---\nname: PDF Tools\ndescription: Reads PDFs\n---\n");
    writeClaude("skills/pdf-tools/SKILL.md", "---\nname: pdf-tools\n---\n");
    writeClaude("skills/plain-name/SKILL.md", "no front matter");
    // A folder without SKILL.md is not a skill, and neither is a loose file directly under skills.
    writeClaude("skills/empty/README.md");
    writeClaude("skills/loose.md");

    const DiscoveryPage page = provider.discover(entry());

    // Equal up to letter case: the listing order stays.
    EXPECT_EQ(labels(page.items), (Strings{"PDF Tools", "Pdf Tools", "Plain Name"}));
    // The item is found by its folder name "pdf", not by the name in the front matter, which
    // affects the label alone.
    const DiscoveredItem* pdf = itemNamed(page, "pdf");
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(pdf->groupKey, "skills");
    EXPECT_EQ(pdf->description, "Reads PDFs");
    EXPECT_EQ(pdf->sourcePath, home.filePath(".claude/skills/pdf/SKILL.md").toStdString());
}

TEST_F(ClaudeCodeProviderTest, PluginItemsCarryTheirPluginPrompts) {
    // The group is the part of the key before the @, so "toolkit@market" becomes "toolkit". The
    // second plugin has no installs and the third points to a folder that is never created; both
    // must vanish without disturbing the first.
    registerPlugins(R"({"toolkit@market":)" + install("toolkit") + R"(,"empty@market":[],"gone":)" + install("gone") +
                    "}");
    home.writeFile("plugins/toolkit/commands/review.md", "---\ndescription: Review code\n---\n");
    home.writeFile("plugins/toolkit/agents/helper.md", "");
    home.writeFile("plugins/toolkit/skills/charts/SKILL.md", "---\nname: chart-maker\ndescription: Charts\n---\n");
    writeClaude("commands/own.md");

    const DiscoveryPage page = provider.discover(entry());

    // With a description the label is the bold title followed by the description; without one it
    // is the plain title. Helper comes last because the asterisks count in the sort and come
    // before letters.
    EXPECT_EQ(labels(page.items, "toolkit"),
              (Strings{"**Chart Maker** - Charts", "**Review** - Review code", "Helper"}));
    const DiscoveredItem* review = itemNamed(page, "review");
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->promptOverride, "/toolkit:review {{what}}");
    EXPECT_EQ(review->description, "Review code");
    // The skill shows "Chart Maker" from its front matter, but the prompt must use the folder name
    // "charts".
    EXPECT_EQ(itemNamed(page, "charts")->promptOverride, "/toolkit:charts {{what}}");
    EXPECT_EQ(itemNamed(page, "helper")->promptOverride, "/toolkit:helper {{what}}");
    EXPECT_EQ(page.totalCounts.count("empty"), 0u);
    EXPECT_EQ(page.totalCounts.count("gone"), 0u);
    EXPECT_TRUE(log.contains("Plugin toolkit: 1 commands, 1 agents, 1 skills"));
    EXPECT_TRUE(log.contains("Discovered 4 Claude Code items (1 user, 3 from plugins)"));
}

TEST_F(ClaudeCodeProviderTest, APluginNamedLikeAFixedGroupSharesIt) {
    // Here the plugin's name equals a fixed group key, so its items and the user's land in the
    // same group and are sorted together.
    registerPlugins(R"({"commands@x":)" + install("commands") + "}");
    home.writeFile("plugins/commands/commands/lint.md", "");
    writeClaude("commands/own.md");

    const DiscoveryPage page = provider.discover(entry());

    EXPECT_EQ(labels(page.items, "commands"), (Strings{"Lint", "Own"}));
    EXPECT_EQ(itemNamed(page, "lint")->promptOverride, "/commands:lint {{what}}");
    // Lint comes from the plugin and keeps the plugin prompt, yet it is counted as a user item:
    // the split in this line goes by group key, not by where the file was found.
    EXPECT_TRUE(log.contains("Discovered 2 Claude Code items (2 user, 0 from plugins)"));
}

TEST_F(ClaudeCodeProviderTest, AnUnreadableRegistryOrFileLeavesTheRestListed) {
    // This entry has no installPath, which makes the registry unusable. The user's own files must
    // still be listed.
    writeClaude("plugins/installed_plugins.json", R"({"plugins":{"x":[{"path":"/nowhere"}]}})");
    writeClaude("commands/good.md");
    // These bytes are not valid UTF-8, so the file is reported and skipped while good.md is kept.
    writeClaude("commands/bad.md", "\xff\xfe not text");

    const DiscoveryPage page = provider.discover(entry());

    EXPECT_EQ(labels(page.items), Strings{"Good"});
    EXPECT_TRUE(log.contains("No installed_plugins.json found or could not parse"));
    EXPECT_TRUE(log.contains("Could not read file: " + home.filePath(".claude/commands/bad.md")));
}

TEST_F(ClaudeCodeProviderTest, IncludeAndExcludeFilterNamesAndPlugins) {
    registerPlugins(R"({"deploy-tools":)" + install("deploy-tools") + R"(,"review-kit":)" + install("review-kit") +
                    "}");
    home.writeFile("plugins/deploy-tools/commands/run.md", "");
    home.writeFile("plugins/review-kit/commands/review-pr.md", "");
    home.writeFile("plugins/review-kit/commands/other.md", "");
    writeClaude("commands/deploy.md");
    writeClaude("commands/review.md");

    // The pattern is tried on plugin names as well as item names. It removes the user's "deploy"
    // and the whole deploy-tools plugin, including its "run", which does not match by itself.
    const DiscoveryPage excluded = provider.discover(entry({}, {"deploy*"}));
    EXPECT_EQ(labels(excluded.items), (Strings{"Review", "Other", "Review Pr"}));
    EXPECT_TRUE(log.contains("Filtered out plugin: deploy-tools"));

    // With include, a plugin item must pass twice: review-kit matches as a plugin, but its "other"
    // is still dropped because the item name does not match.
    const DiscoveryPage included = provider.discover(entry({"review*"}));
    EXPECT_EQ(labels(included.items), (Strings{"Review", "Review Pr"}));
}

TEST_F(ClaudeCodeProviderTest, LabelsSortInTheLocaleIgnoringCase) {
    // Skill folders without a hyphen keep their names as labels.
    writeClaude("skills/beta/SKILL.md");
    writeClaude("skills/Alpha/SKILL.md");
    writeClaude("skills/gamma/SKILL.md");
    // This file and a-b.md both get the label "A B", since the empty part between two hyphens is
    // dropped. That makes them a tie for the sort.
    writeClaude("commands/a--b.md");
    writeClaude("commands/a-b.md");
    writeClaude("commands/Alpha.md");
    writeClaude("agents/zeta.md");
    writeClaude("agents/\xC3\xB6rn.md");  // örn

    const DiscoveryPage page = provider.discover(entry());
    EXPECT_EQ(labels(page.items, "skills"), (Strings{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(labels(page.items, "commands"), (Strings{"A B", "A B", "Alpha"}));
    const auto firstEqual = std::ranges::find(page.items, "A B", &DiscoveredItem::displayLabel);
    ASSERT_NE(firstEqual, page.items.end());
    EXPECT_EQ(firstEqual->name, "a--b") << "equal labels keep the listing order";
    EXPECT_EQ(labels(page.items, "agents"), (Strings{"\xC3\x96rn", "Zeta"}));

    ClaudeCodeProvider swedish("sv_SE");
    EXPECT_EQ(labels(swedish.discover(entry()).items, "agents"), (Strings{"Zeta", "\xC3\x96rn"}));
}

TEST_F(ClaudeCodeProviderTest, GroupsArePagedTwentyAtATime) {
    // Numbers are padded to two digits so that sorting by label is also sorting by number. With 25
    // commands there is a second page; the 20 agents below fill exactly one.
    for (int index = 1; index <= 25; ++index)
        writeClaude(QStringLiteral("commands/cmd-%1.md").arg(index, 2, 10, QLatin1Char('0')));
    for (int index = 1; index <= 20; ++index)
        writeClaude(QStringLiteral("agents/agent-%1.md").arg(index, 2, 10, QLatin1Char('0')));

    const DiscoveryPage first = provider.discover(entry());

    const Strings firstCommands = labels(first.items, "commands");
    ASSERT_EQ(firstCommands.size(), 20u);
    EXPECT_EQ(firstCommands.front(), "Cmd 01");
    EXPECT_EQ(firstCommands.back(), "Cmd 20");
    EXPECT_EQ(first.totalCounts, (std::map<std::string, std::int64_t>{{"agents", 20}, {"commands", 25}}));
    // A cursor is the offset of the next item, written as decimal text. It appears only for a
    // group with items left over.
    EXPECT_EQ(first.cursors, (std::map<std::string, std::string>{{"commands", "20"}})) << "a group of 20 is complete";

    // From offset 20 five of the 25 items are left, fewer than the limit, so no cursor follows.
    // The total is still the size of the whole group.
    const DiscoveryPage next = provider.fetchMore(entry(), "commands", "20", 20);
    EXPECT_EQ(labels(next.items), (Strings{"Cmd 21", "Cmd 22", "Cmd 23", "Cmd 24", "Cmd 25"}));
    EXPECT_TRUE(next.cursors.empty());
    EXPECT_EQ(next.totalCounts, (std::map<std::string, std::int64_t>{{"commands", 25}}));
    EXPECT_TRUE(log.contains("fetchMore(commands): offset=20 returning 5 items, hasMore=false"));

    // A leading plus sign is accepted. Offset 3 with a limit of 4 gives the fourth to the seventh
    // command, and the next cursor is 3 + 4 = 7.
    const DiscoveryPage middle = provider.fetchMore(entry(), "commands", "+3", 4);
    EXPECT_EQ(labels(middle.items), (Strings{"Cmd 04", "Cmd 05", "Cmd 06", "Cmd 07"}));
    EXPECT_EQ(middle.cursors, (std::map<std::string, std::string>{{"commands", "7"}}));
}

TEST_F(ClaudeCodeProviderTest, UnusableRequestsForMoreGiveAnEmptyPage) {
    EXPECT_TRUE(provider.fetchMore(entry(), "commands", "0", 20).items.empty()) << "before any discovery";
    for (int index = 1; index <= 3; ++index) writeClaude(QStringLiteral("commands/c%1.md").arg(index));
    // Fills the commands group with three items, so that the empty pages below come from the
    // requests and not from an empty group.
    provider.discover(entry());

    struct Request {
        std::string groupKey;
        std::string cursor;
        std::int64_t limit;
    };
    // The requests cover a group without items, cursors that are not whole numbers, offsets at or
    // past the end (three items have offsets 0 to 2, so 3 is already too far), negative offsets, a
    // number too large for 64 bits and a limit of zero.
    for (const Request& request :
         {Request{"skills", "0", 20}, Request{"commands", "two", 20}, Request{"commands", "1x", 20},
          Request{"commands", "", 20}, Request{"commands", "3", 20}, Request{"commands", "99", 20},
          Request{"commands", "-1", 20}, Request{"commands", "-2", 20}, Request{"commands", "99999999999999999999", 20},
          Request{"commands", "0", 0}}) {
        const DiscoveryPage page = provider.fetchMore(entry(), request.groupKey, request.cursor, request.limit);
        EXPECT_TRUE(page.items.empty()) << request.groupKey << " " << request.cursor;
        EXPECT_TRUE(page.cursors.empty()) << request.cursor;
        // The total is left out too, even for commands, which does have items; a refused request
        // says nothing about the group.
        EXPECT_TRUE(page.totalCounts.empty()) << request.cursor;
    }
}

TEST(ClaudeCodeTitleCase, SplitsAtHyphensOnly) {
    EXPECT_EQ(ClaudeCodeProvider::titleCase("deploy-prod"), "Deploy Prod");
    // Hyphens at the ends or in a row make empty parts, which are dropped, so no stray spaces
    // appear.
    EXPECT_EQ(ClaudeCodeProvider::titleCase("-a--b-"), "A B");
    // Underscores and spaces do not start a new word; just the first letter of each
    // hyphen-separated part changes.
    EXPECT_EQ(ClaudeCodeProvider::titleCase("snake_case name"), "Snake_case name");
    // The first letter is raised even outside ASCII, and the rest of a part keeps its case:
    // "mIXed" becomes "MIXed", not "Mixed".
    EXPECT_EQ(ClaudeCodeProvider::titleCase("\xC3\xA9t\xC3\xA9-mIXed"), "\xC3\x89t\xC3\xA9 MIXed");
    EXPECT_EQ(ClaudeCodeProvider::titleCase(""), "");
}

}  // namespace
}  // namespace corvane
