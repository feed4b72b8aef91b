/*
 * Checks how issues from bd become discovery items with a group, a label, metadata and a prompt. A
 * typical test sets what the stubbed bd answers or writes an issue file, then calls discover and
 * compares the page and the log. A list that bd prints and that decodes is used as it is; when bd
 * fails, hangs or prints something undecodable, the issue file under .beads is read instead. The
 * project folder is checked before either source, so the stub answers must be set and the folder
 * must exist before discover is called. The key conversion is tested on its own, without the
 * fixture.
 */
#include "host/discovery/BeadsProvider.h"

#include "tests/host/discovery/DiscoveryTestSupport.h"
#include "tests/host/discovery/StubTools.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <QtCore/QDir>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using discovery_test::StubAnswer;
using discovery_test::StubTools;
using host_test::LogCapture;
using Strings = std::vector<std::string>;
using Metadata = std::map<std::string, std::string>;

// One issue as bd prints it.
QByteArray issue(const QByteArray& id, const QByteArray& title, const QByteArray& status = "open", int priority = 2,
                 const QList<QByteArray>& dependsOn = {}, const QByteArray& more = {}) {
    // The new issue is the waiting side (issue_id) and each target is the one it waits for
    // (depends_on_id). Nothing is escaped here, so ids and titles must not hold quotes or
    // backslashes.
    QByteArray dependencies;
    for (const QByteArray& target : dependsOn) {
        if (!dependencies.isEmpty()) dependencies += ',';
        dependencies += R"({"issue_id":")" + id + R"(","depends_on_id":")" + target + R"(","type":"blocks"})";
    }
    // Without targets the dependencies key is left out altogether instead of being an empty array.
    // The text in more is pasted in just before the closing brace, so it must start with its own
    // comma.
    return R"({"id":")" + id + R"(","title":")" + title + R"(","status":")" + status + R"(","priority":)" +
           QByteArray::number(priority) + R"(,"issue_type":"task","owner":"ada")" +
           (dependsOn.isEmpty() ? QByteArray() : R"(,"dependencies":[)" + dependencies + "]") + more + "}";
}

QByteArray list(const QList<QByteArray>& issues) { return "[" + issues.join(',') + "]\n"; }

// Members are built in the order they are declared, so the temporary home exists before the tools,
// the provider and the log, and goes away after them.
class BeadsProviderTest : public ::testing::Test {
protected:
    host_test::TemporaryHome home;
    StubTools tools;
    BeadsProvider provider;
    LogCapture log;

    // Without a .beads folder the provider returns an empty page and does not run bd, so every
    // test here starts with one in place.
    BeadsProviderTest() { QDir().mkpath(home.filePath("projects/app/.beads")); }

    // Passing nullopt leaves projectDir unset, which is a different case from a folder that does
    // not exist.
    ProviderConfig entry(std::optional<std::string> projectDir = "~/projects/app") {
        ProviderConfig config;
        config.type = "beads";
        config.projectDir = std::move(projectDir);
        return config;
    }

    // The answer is tied to these exact arguments, so a change to the command line the provider
    // uses has to be made here as well.
    void bdPrints(const QByteArray& output) { tools.on("bd", "list --json --limit 0", StubAnswer::printing(output)); }
    // One JSON object per line, with no newline after the last one.
    void writeIssueFile(const QList<QByteArray>& lines) {
        home.writeFile("projects/app/.beads/issues.jsonl", lines.join('\n'));
    }

    // Throws instead of returning null, so a missing item ends the test with its name in the
    // failure and callers can use the reference at once.
    static const DiscoveredItem& item(const DiscoveryPage& page, const std::string& name) {
        const DiscoveredItem* found = discovery_test::itemNamed(page, name);
        if (!found) throw std::runtime_error("no item " + name);
        return *found;
    }

    // Gives "name:group" in page order, so a single comparison covers which items are there, their
    // order and their groups.
    static Strings groups(const DiscoveryPage& page) {
        Strings keys;
        for (const DiscoveredItem& found : page.items) keys.push_back(found.name + ":" + found.groupKey);
        return keys;
    }
};

TEST_F(BeadsProviderTest, DescribesItselfAsTheBeadsProvider) {
    EXPECT_EQ(provider.providerType(), "beads");
    EXPECT_EQ(provider.displayName(), "Beads Issues");
    EXPECT_EQ(provider.defaultIcon(), "circle.dotted");
    EXPECT_EQ(provider.defaultColor(), "#6B7280");
    EXPECT_EQ(provider.defaultSortOrder(), std::nullopt);
    EXPECT_EQ(provider.defaultGroupOrder(), (Strings{"ready", "in_progress", "blocked"}));
    const auto defaults = provider.groupDefaults();
    ASSERT_EQ(defaults.size(), 3u);
    EXPECT_EQ(defaults.at("in_progress").label, "In Progress");
    EXPECT_EQ(defaults.at("in_progress").icon, "arrow.triangle.2.circlepath");
    EXPECT_EQ(defaults.at("blocked").color, "#EF4444");
    EXPECT_EQ(defaults.at("ready").promptTemplate, "{{name}}");
}

TEST_F(BeadsProviderTest, ADependencyOnAnOpenIssueBlocks) {
    // A carries an empty notes field next to a filled design field. The prompt expected below has
    // a section for design and none for notes.
    bdPrints(
        list({issue("A", "Set up", "open", 1, {}, R"(,"description":"Prepare things","notes":"","design":"Simple")"),
              issue("B", "Build on it", "open", 0, {"A"})}));

    const DiscoveryPage page = provider.discover(entry());

    // B has the more urgent priority 0 but still follows A, because the page keeps the order in
    // which bd listed the issues.
    EXPECT_EQ(groups(page), (Strings{"A:ready", "B:blocked"}));
    EXPECT_TRUE(page.cursors.empty());
    EXPECT_TRUE(page.totalCounts.empty());
    // A single call fetches the whole list; the dependencies are worked out from that one answer.
    EXPECT_EQ(tools.calls("bd"), QStringList{"list --json --limit 0"});
    EXPECT_EQ(log.messages("BeadsProvider"), std::vector<QString>{"Discovered 2 Beads issues in app"});

    const DiscoveredItem& a = item(page, "A");
    EXPECT_EQ(a.displayLabel, "\U0001F7E0 Set up");
    EXPECT_EQ(a.description, "Prepare things");
    EXPECT_EQ(a.enabled, std::nullopt);
    // The blockedBy key is there even when nothing blocks; its value is then an empty string.
    EXPECT_EQ(a.metadata,
              (Metadata{{"id", "A"}, {"priority", "1"}, {"status", "open"}, {"type", "task"}, {"blockedBy", ""}}));
    // A has no dependencies of its own, so that section is missing. B appears under Child Issues
    // because the link is also followed backwards, from the issue that is waited for to the one
    // that waits.
    EXPECT_EQ(a.promptOverride,
              "## Task: Set up\n\n### Context\n\nPrepare things\n\n### Design\n\nSimple\n\n### Child Issues\n\n- `B`: "
              "\U0001F534 Build on it [open]\n\n---\n\n`A` \u00B7 P1 \u00B7 task \u00B7 open\n\nStart: `bd update A "
              "--status in_progress`\nClose: `bd close A`");
    EXPECT_EQ(a.icon, std::nullopt);
    EXPECT_EQ(a.sourcePath, std::nullopt);

    const DiscoveredItem& b = item(page, "B");
    // Only the blocked issue is switched off; for A the field stays unset rather than being true.
    EXPECT_EQ(b.enabled, false);
    EXPECT_EQ(b.description, std::nullopt);
    EXPECT_EQ(b.metadata->at("blockedBy"), "A");
    EXPECT_EQ(b.promptOverride,
              "## Task: Build on it\n\n### Dependencies\n\n- `A`: Set up (open)\n\n---\n\n`B` \u00B7 P0 \u00B7 task "
              "\u00B7 open\n\nStart: `bd update B --status in_progress`\nClose: `bd close B`");
}

TEST_F(BeadsProviderTest, WorkInProgressStaysInProgressEvenWhenBlocked) {
    // Z is not in the list. C waits for B, which is open, and for Z; D waits for Z alone. An
    // unknown target counts as resolved, so D is ready while B still holds up C.
    bdPrints(list({issue("A", "Started", "in_progress"), issue("B", "Open", "open"),
                   issue("C", "Also started", "in_progress", 2, {"B", "Z"}),
                   issue("D", "Waits for nothing known", "open", 2, {"Z"}), issue("E", "Done already", "closed")}));

    const DiscoveryPage page = provider.discover(entry());

    EXPECT_EQ(groups(page), (Strings{"A:in_progress", "B:ready", "C:in_progress", "D:ready", "E:ready"}))
        << "bd's own list is taken whole, closed issues included";
    // An issue already in progress gets a Close line but no Start line.
    EXPECT_EQ(item(page, "A").promptOverride,
              "## Task: Started\n\n---\n\n`A` \u00B7 P2 \u00B7 task \u00B7 "
              "in_progress\nClose: `bd close A`");
    // Z is missing here although the prompt lists it: blockedBy names just the targets that still
    // block.
    EXPECT_EQ(item(page, "C").metadata->at("blockedBy"), "B");
    EXPECT_EQ(item(page, "C").enabled, std::nullopt);
    EXPECT_NE(item(page, "C").promptOverride->find("- `B`: Open (open)\n- `Z`: Unknown (resolved)"), std::string::npos);
    EXPECT_NE(item(page, "D").promptOverride->find("### Dependencies\n\n- `Z`: Unknown (resolved)\n\n---"),
              std::string::npos);
}

TEST_F(BeadsProviderTest, PrioritiesHaveTheirMarkers) {
    // The values 4, 7 and -1 share the white marker, so a priority outside 0 to 3 falls back to it
    // instead of failing.
    const std::vector<std::pair<int, std::string>> markers = {{0, "\U0001F534"}, {1, "\U0001F7E0"}, {2, "\U0001F7E1"},
                                                              {3, "\U0001F535"}, {4, "\u26AA"},     {7, "\u26AA"},
                                                              {-1, "\u26AA"}};
    QList<QByteArray> issues;
    for (const auto& [priority, marker] : markers)
        issues.push_back(issue("p" + QByteArray::number(priority), "T", "open", priority));
    bdPrints(list(issues));

    const DiscoveryPage page = provider.discover(entry());

    // The loop below pairs items with markers by index, so the sizes must agree first; the pairing
    // also relies on the page keeping bd's order.
    ASSERT_EQ(page.items.size(), markers.size());
    for (std::size_t index = 0; index < markers.size(); ++index) {
        EXPECT_EQ(page.items[index].displayLabel, markers[index].second + " T") << markers[index].first;
    }
}

TEST_F(BeadsProviderTest, LongDescriptionsAreCutByCharacters) {
    // 250 characters: a thumbs-up with a skin tone is one character of two code points.
    std::string description;
    // Each round adds two characters made of three code points, so 125 rounds give 250 characters
    // but 375 code points.
    for (int index = 0; index < 125; ++index) description += "\U0001F44D\U0001F3FDa";
    bdPrints(list(
        {issue("A", "Long", "open", 2, {}, ",\"description\":\"" + QByteArray::fromStdString(description) + "\"")}));

    const DiscoveredItem found = provider.discover(entry()).items.at(0);

    // The limit is 200 characters: 100 rounds of two. Counting code points instead would stop
    // after 66 rounds and two more code points, inside the 67th.
    std::string cut;
    for (int index = 0; index < 100; ++index) cut += "\U0001F44D\U0001F3FDa";
    EXPECT_EQ(found.description, cut + "\u2026");
    EXPECT_NE(found.promptOverride->find("### Context\n\n" + description + "\n\n"), std::string::npos)
        << "the prompt keeps the whole description";
}

TEST_F(BeadsProviderTest, WithoutBdTheIssueFileIsReadWithoutClosedIssues) {
    StubTools none(/*only=*/true);
    // Lines are judged one by one. The closed issue, the line that is not JSON and C without a
    // status are dropped, while B and D remain. D has the status "blocked" but no dependencies and
    // ends up ready, so the group follows from the links and not from that word.
    writeIssueFile({issue("A", "Closed one", "closed"), "not json",
                    issue("B", "Needs the closed one", "open", 2, {"A"}), R"({"id":"C","title":"No status"})",
                    issue("D", "Camel keys", "blocked", 3, {}).replace("issue_type", "issueType")});

    const DiscoveryPage page = provider.discover(entry());

    EXPECT_EQ(groups(page), (Strings{"B:ready", "D:ready"}));
    // A is in the file but was dropped as closed, so B's link to it finds nothing, reads as
    // resolved and does not block.
    EXPECT_NE(item(page, "B").promptOverride->find("- `A`: Unknown (resolved)"), std::string::npos);
    EXPECT_EQ(item(page, "D").metadata->at("type"), "task");
    EXPECT_TRUE(log.messages("BeadsProvider").size() == 1) << "a failing bd falls back without a line";
}

TEST_F(BeadsProviderTest, UndecodableOutputOfBdFallsBackToTheIssueFile) {
    // One issue without a priority spoils the whole answer: A is not listed either. This is
    // stricter than the issue file, where a bad line costs just that line.
    bdPrints(list({issue("A", "Fine"), R"({"id":"B","title":"No priority","status":"open","issue_type":"bug"})"}));
    writeIssueFile({issue("F", "From the file")});

    const DiscoveryPage page = provider.discover(entry());

    EXPECT_EQ(groups(page), Strings{"F:ready"});
    const auto lines = log.messages("BeadsProvider");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.front().startsWith("bd CLI not available, falling back to JSONL: "))
        << lines.front().toStdString();
    EXPECT_TRUE(lines.front().contains("priority")) << lines.front().toStdString();
}

TEST_F(BeadsProviderTest, AnEmptyListFromBdIsTheAnswer) {
    // An empty array decodes well, so it counts as an answer and F from the file must not show up.
    bdPrints("[]\n");
    writeIssueFile({issue("F", "From the file")});
    EXPECT_TRUE(provider.discover(entry()).items.empty());
}

TEST_F(BeadsProviderTest, AnIssueFileWithNothingOpenGivesAnEmptyPage) {
    tools.on("bd", "", StubAnswer::failing(2));
    writeIssueFile({"{", issue("A", "Closed", "closed")});
    EXPECT_TRUE(provider.discover(entry()).items.empty());
    // The second line is valid JSON but an array, not an issue, and is skipped like the garbage
    // before it.
    writeIssueFile({"garbage", "[]"});
    EXPECT_TRUE(provider.discover(entry()).items.empty());
}

TEST_F(BeadsProviderTest, ProjectFoldersThatCannotBeUsedGiveAnEmptyPage) {
    bdPrints(list({issue("A", "Anything")}));

    EXPECT_TRUE(provider.discover(entry(std::nullopt)).items.empty());
    EXPECT_TRUE(provider.discover(entry("auto")).items.empty());
    EXPECT_TRUE(provider.discover(entry("~/projects/missing")).items.empty());
    // This folder exists but has no .beads inside. It gives an empty page without a log line, as
    // an unset projectDir does; the messages below come from "auto" and the missing folder.
    QDir().mkpath(home.filePath("projects/plain"));
    EXPECT_TRUE(provider.discover(entry("~/projects/plain")).items.empty());

    EXPECT_EQ(log.messages("BeadsProvider"),
              (std::vector<QString>{"Beads 'auto' projectDir not yet supported; use explicit path",
                                    "Beads provider: its projectDir " + home.filePath("projects/missing") +
                                        " does not exist, so it lists nothing"}));
    EXPECT_TRUE(tools.calls("bd").isEmpty());
}

TEST_F(BeadsProviderTest, AHangingBdIsStoppedAndTheIssueFileRead) {
    tools.on("bd", "", StubAnswer::hanging());
    writeIssueFile({issue("F", "From the file")});
    // The short limit is given to the constructor, so the test need not sit through the default
    // one.
    BeadsProvider bounded(200ms);

    const DiscoveryPage page = bounded.discover(entry());

    EXPECT_EQ(groups(page), Strings{"F:ready"});
    EXPECT_TRUE(log.contains("bd CLI not available, falling back to JSONL: it did not finish within 200 ms"));
    // A stopped process may take a moment to disappear, so this polls for up to five seconds. It
    // checks that discover leaves no hanging bd behind.
    EXPECT_TRUE(host_test::waitUntil([&] { return tools.livingHangers().empty(); }, 5s));
}

TEST(BeadsIssueKeys, SnakeCaseBecomesCamelCase) {
    // Underscores at either end are kept and inner ones separate words, with empty words dropped:
    // "_private_key_" gives "_privateKey_" and "a__b" gives "aB". A key without underscores passes
    // through unchanged, which keeps "issueType" whole, while "ISSUE_TYPE" is lowered first. A key
    // of underscores alone comes back as it was.
    const std::vector<std::pair<std::string, std::string>> cases = {{"issue_type", "issueType"},
                                                                    {"depends_on_id", "dependsOnId"},
                                                                    {"issueType", "issueType"},
                                                                    {"ISSUE_TYPE", "issueType"},
                                                                    {"_private_key_", "_privateKey_"},
                                                                    {"a__b", "aB"},
                                                                    {"___", "___"},
                                                                    {"id", "id"},
                                                                    {"", ""}};
    for (const auto& [key, expected] : cases) EXPECT_EQ(camelCaseKey(key), expected) << key;
}

}  // namespace
}  // namespace corvane
