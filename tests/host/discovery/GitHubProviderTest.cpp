/*
 * Checks how the provider turns the output of the gh tool into discovered items, with a stub
 * standing in for gh and a simulated clock for the time. A discovery first asks for the repository
 * and ends there if that fails. Otherwise it asks for runs, open issues, closed issues and, given
 * a project number, the board, and builds the groups "actions", "issues" and "project". The tests
 * feed each command its answer, then compare the items, the log and the calls the stub noted.
 * Commands without an answer add no items, so a test sets up only what it looks at.
 */
#include "host/discovery/GitHubProvider.h"

#include "tests/host/discovery/DiscoveryTestSupport.h"
#include "tests/host/discovery/StubTools.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/TemporaryHome.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using discovery_test::groupItems;
using discovery_test::itemNames;
using discovery_test::StubAnswer;
using discovery_test::StubTools;
using host_test::LogCapture;
using Strings = std::vector<std::string>;
using Metadata = std::map<std::string, std::string>;

const QString repoView = QStringLiteral("repo view --json nameWithOwner,owner");
const QString runList = QStringLiteral("run list --limit 10 --json");
const QString openIssues = QStringLiteral("issue list --limit 20 --search is:open sort:updated-desc --json");
// Stops before the cut-off date, which follows from the clock and the time zone and is checked on
// its own.
const QString closedIssues = QStringLiteral("issue list --limit 10 --search is:closed");
const QString boardItems = QStringLiteral("project item-list 4 --owner acme --format json --limit 50");

// 2026-03-08 23:30 UTC: already 9 March in Berlin.
const Clock::WallTime now = std::chrono::sys_days{std::chrono::year{2026} / 3 / 8} + 23h + 30min;

// An empty conclusion is written as JSON null, as for a run still going, and an empty branch
// leaves the key out altogether. That gives tests both forms of a missing value.
QByteArray run(int id, const QByteArray& createdAt, const QByteArray& conclusion,
               const QByteArray& status = "completed", const QByteArray& branch = "main") {
    return R"({"databaseId":)" + QByteArray::number(id) + R"(,"displayTitle":"Run )" + QByteArray::number(id) +
           R"(","status":")" + status + R"(","conclusion":)" +
           (conclusion.isEmpty() ? QByteArray("null") : '"' + conclusion + '"') +
           (branch.isEmpty() ? QByteArray() : R"(,"headBranch":")" + branch + '"') +
           R"(,"event":"push","createdAt":")" + createdAt + R"(","url":"https://example.test/run"})";
}

class GitHubProviderTest : public ::testing::Test {
protected:
    host_test::TemporaryHome home;
    StubTools tools;
    SimulatedClock clock;
    GitHubProvider provider{clock, LocaleSettings{"en_US", "Europe/Berlin"}};
    LogCapture log;

    GitHubProviderTest() {
        // The entries' projectDir "~/code/shop" has to exist, or the provider lists nothing and
        // never runs gh.
        QDir().mkpath(home.filePath("code/shop"));
        clock.setWallNow(now);
        // Each discovery begins with this question, so it is answered for all the tests. A test
        // that needs another answer makes its own StubTools, which then takes over from this one.
        tools.on("gh", repoView, StubAnswer::printing(R"({"nameWithOwner":"acme/shop","owner":{"login":"acme"}})"));
    }

    // Without a project number the board is left out. Without a directory there is no repository
    // to ask about.
    ProviderConfig entry(std::optional<std::int64_t> projectNumber = std::nullopt,
                         std::optional<std::string> projectDir = "~/code/shop") {
        ProviderConfig config;
        config.type = "github";
        config.projectDir = std::move(projectDir);
        config.projectNumber = projectNumber;
        return config;
    }
};

TEST_F(GitHubProviderTest, DescribesItselfAsTheGitHubProvider) {
    EXPECT_EQ(provider.providerType(), "github");
    EXPECT_EQ(provider.displayName(), "GitHub");
    EXPECT_EQ(provider.defaultIcon(), "chevron.left.forwardslash.chevron.right");
    EXPECT_EQ(provider.defaultColor(), "#161B22");
    EXPECT_EQ(provider.defaultSortOrder(), std::nullopt);
    EXPECT_EQ(provider.defaultGroupOrder(), (Strings{"actions", "issues", "project"}));
    const auto defaults = provider.groupDefaults();
    ASSERT_EQ(defaults.size(), 3u);
    EXPECT_EQ(defaults.at("actions").label, "Builds");
    EXPECT_EQ(defaults.at("actions").icon, "gearshape.2");
    EXPECT_EQ(defaults.at("issues").color, "#8B5CF6");
    EXPECT_EQ(defaults.at("project").icon, "rectangle.split.3x3");
    EXPECT_EQ(defaults.at("project").promptTemplate, "{{name}}");
}

TEST_F(GitHubProviderTest, WithoutARepositoryThePageIsEmpty) {
    // No directory set is a normal state and is not logged. A directory that is set but missing,
    // below, is logged once.
    EXPECT_TRUE(provider.discover(entry(std::nullopt, std::nullopt)).items.empty());
    EXPECT_TRUE(log.messages("GitHubProvider").empty());

    EXPECT_TRUE(provider.discover(entry(std::nullopt, "~/code/missing")).items.empty());
    EXPECT_EQ(log.messages("GitHubProvider"),
              std::vector<QString>{"GitHub provider: its projectDir " + home.filePath("code/missing") +
                                   " does not exist, so it lists nothing"});
    // In both cases the provider gives up before it runs gh.
    EXPECT_TRUE(tools.calls("gh").isEmpty());

    const QString failed =
        QStringLiteral("gh repo view failed \u2014 gh missing, not authenticated, or not a GitHub repo");
    // A failed command and an answer without the owner have the same outcome: an empty page and
    // one message.
    for (const StubAnswer& answer :
         {StubAnswer::failing(1), StubAnswer::printing(R"({"nameWithOwner":"acme/shop"})")}) {
        // A new stub for each answer, so that its count of calls starts at zero.
        StubTools repoTools;
        repoTools.on("gh", repoView, answer);
        repoTools.on("gh", runList, StubAnswer::printing("[]"));
        log.clear();
        EXPECT_TRUE(provider.discover(entry()).items.empty());
        EXPECT_EQ(log.messages("GitHubProvider"), std::vector<QString>{failed});
        EXPECT_EQ(repoTools.calls("gh").size(), 1) << "nothing else is asked";
    }
}

TEST_F(GitHubProviderTest, RunsThatAllPassedBecomeOneSummary) {
    QList<QByteArray> runs;
    // The days run from 2 to 9, then 1, then 2 again for run 10, so each stays a single digit and
    // the dates are valid.
    for (int id = 1; id <= 10; ++id)
        runs.push_back(run(id, "2026-03-0" + QByteArray::number(id % 9 + 1) + "T10:00:00Z", "success"));
    tools.on("gh", runList, StubAnswer::printing("[" + runs.join(',') + "]"));

    const auto actions = groupItems(provider.discover(entry()), "actions");

    ASSERT_EQ(actions.size(), 1u);
    const DiscoveredItem& summary = actions[0];
    // Ten passed runs give a single item, and the number of runs survives only in its description
    // and metadata.
    EXPECT_EQ(summary.name, "actions-summary");
    EXPECT_EQ(summary.displayLabel, "All builds passing");
    EXPECT_EQ(summary.description, "10 recent runs");
    EXPECT_EQ(summary.metadata, (Metadata{{"total", "10"}}));
    EXPECT_EQ(summary.color, "#10B981");
    EXPECT_EQ(summary.icon, "checkmark.seal");
    EXPECT_EQ(summary.promptOverride,
              "## GitHub Actions: All Builds Passing\n\nAll recent workflow runs completed successfully.\n\nTo "
              "investigate further:\n1. Run `gh run list --limit 10` to see recent runs\n2. Run `gh workflow list` to "
              "see available workflows");
    EXPECT_EQ(summary.promptOverride->size(), 216u);
}

TEST_F(GitHubProviderTest, OtherwiseTheFiveNewestRunsAreListed) {
    // One run without success is enough to get the list instead of the summary. Six are given, so
    // the oldest, run 7, falls out. The dates mix formats on purpose, with fractions of a second
    // and an offset.
    tools.on("gh", runList,
             StubAnswer::printing("[" + run(1, "2026-03-08T20:30:00Z", "success") + "," +
                                  run(2, "2026-03-08T21:30:00.000Z", "", "in_progress", "feature") + "," +
                                  run(3, "2026-03-01T10:00:00+01:00", "failure") + "," +
                                  run(4, "2026-03-05T10:00:00Z", "cancelled", "completed", "") + "," +
                                  run(5, "2026-03-05T10:00:00Z", "success") + "," +
                                  run(7, "2026-02-01T10:00:00Z", "success") + "]"));

    const auto actions = groupItems(provider.discover(entry()), "actions");

    EXPECT_EQ(itemNames(actions), (Strings{"run-2", "run-1", "run-4", "run-5", "run-3"}))
        << "newest first by the text of createdAt; equal texts keep gh's order";
    // A run without a conclusion shows its status instead. From 21:30 to 23:30 UTC are two hours.
    EXPECT_EQ(actions[0].description, "in_progress on feature 2 hr. ago");
    EXPECT_EQ(actions[0].color, "#F59E0B");
    EXPECT_EQ(actions[0].icon, "circle.dotted");
    EXPECT_EQ(actions[0].metadata,
              (Metadata{{"runId", "2"}, {"status", "in_progress"}, {"conclusion", ""}, {"branch", "feature"}}));
    EXPECT_EQ(actions[1].description, "success on main 3 hr. ago");
    EXPECT_EQ(actions[1].color, "#3B82F6");
    EXPECT_EQ(actions[1].icon, "checkmark.circle.fill");
    EXPECT_EQ(actions[2].description, "cancelled 3 days ago") << "no branch, no \" on \"";
    // Cancelled shares the colour of success. Among these runs only a failure is red, and the
    // unfinished one is amber.
    EXPECT_EQ(actions[2].color, "#3B82F6");
    // The description leaves a missing branch out, but the prompt says "unknown". The section on
    // diagnosing appears for the failed run only, and without it an extra blank line remains.
    EXPECT_EQ(actions[2].promptOverride,
              "## Workflow Run: Run 4\n\nStatus: cancelled\nBranch: unknown\nEvent: push\n\n\nRun `gh run view 4` "
              "for full details.");
    // The offset counts: 10:00 at +01:00 is 09:00 UTC on 1 March, a little over seven days before
    // now.
    EXPECT_EQ(actions[4].description, "failure on main 1 wk. ago");
    EXPECT_EQ(actions[4].color, "#EF4444");
    EXPECT_EQ(actions[4].icon, "xmark.circle.fill");
    EXPECT_EQ(actions[4].promptOverride,
              "## Workflow Run: Run 3\n\nStatus: failure\nBranch: main\nEvent: push\n\nThis run **failed**. To "
              "diagnose:\n1. Run `gh run view 3 --log-failed` to see the failure logs\n2. Identify the failing step "
              "and root cause\n3. Suggest a fix\n\nRun `gh run view 3` for full details.");
}

TEST_F(GitHubProviderTest, ARunDateThatDoesNotParseLeavesTheTimeEmpty) {
    tools.on("gh", runList, StubAnswer::printing("[" + run(6, "yesterday", "failure") + "]"));
    const auto actions = groupItems(provider.discover(entry()), "actions");
    ASSERT_EQ(actions.size(), 1u);
    // The item is kept although its date cannot be read. The space before the missing time stays
    // at the end.
    EXPECT_EQ(actions[0].description, "failure on main ");
}

TEST_F(GitHubProviderTest, OpenAndRecentlyClosedIssuesShareTheIssuesGroup) {
    tools.on(
        "gh", openIssues,
        StubAnswer::printing(
            R"([{"number":7,"title":"Crash on start","labels":[{"name":"bug","color":"d73a4a"},{"name":"ui","color":"00ff00"}],
                      "assignees":[{"login":"kim"},{"login":"lee"}],"createdAt":"2026-03-01T00:00:00Z","state":"OPEN"},
                     {"number":9,"title":"Plain","labels":[],"assignees":[],"state":"OPEN"},
                     {"number":10,"title":"Uncoloured","labels":[{"name":"x","color":""},{"name":"y","color":"123456"}],
                      "assignees":[{"login":"ann"}],"state":"OPEN"}])"));
    tools.on(
        "gh", closedIssues,
        StubAnswer::printing(
            R"([{"number":8,"title":"Old bug","labels":[],"assignees":[],"closedAt":"2026-03-06T00:00:00Z","state":"CLOSED"}])"));

    const auto issues = groupItems(provider.discover(entry()), "issues");

    // Open issues come first in the order gh gave them, then the closed ones. Nothing is sorted
    // again by number.
    ASSERT_EQ(itemNames(issues), (Strings{"issue-7", "issue-9", "issue-10", "issue-8"}));
    EXPECT_EQ(issues[0].displayLabel, "#7 Crash on start");
    // Only the first assignee gets the "@", since the names are joined before it is put in front.
    EXPECT_EQ(issues[0].description, "bug, ui - @kim, lee");
    EXPECT_EQ(issues[0].color, "#d73a4a");
    EXPECT_EQ(issues[0].icon, std::nullopt);
    EXPECT_EQ(issues[0].enabled, std::nullopt);
    EXPECT_EQ(issues[0].metadata,
              (Metadata{{"number", "7"}, {"state", "OPEN"}, {"labels", "bug, ui"}, {"assignees", "kim, lee"}}));
    EXPECT_EQ(
        issues[0].promptOverride,
        "## Issue #7: Crash on start\n\nState: OPEN\n\nPlease review this issue:\n1. Run `gh issue view 7` to see "
        "the full description and comments\n2. Summarize the issue, its current status, and any action "
        "items\n3. If the issue is open, suggest next steps");
    // With neither labels nor assignees the description is absent, not an empty text.
    EXPECT_EQ(issues[1].description, std::nullopt);
    EXPECT_EQ(issues[1].color, std::nullopt);
    EXPECT_EQ(issues[2].description, "x, y - @ann");
    EXPECT_EQ(issues[2].color, std::nullopt) << "only the first label's colour counts";
    // A closed issue has its number between tildes and is disabled. Open ones leave enabled unset
    // instead of setting it to true.
    EXPECT_EQ(issues[3].displayLabel, "~#8~ Old bug");
    EXPECT_EQ(issues[3].enabled, false);
    EXPECT_EQ(issues[3].icon, "checkmark.circle");

    // It is already 9 March in Berlin, so a week back is 2 March. Counting from the UTC date would
    // give 1 March.
    const QStringList calls = tools.calls("gh");
    EXPECT_TRUE(
        calls.contains("issue list --limit 10 --search is:closed closed:>=2026-03-02 --json "
                       "number,title,labels,assignees,closedAt,url,state"))
        << calls.join('\n').toStdString();
}

TEST_F(GitHubProviderTest, TheClosedIssueCutOffIsAWeekBackInTheLocalTimeZone) {
    GitHubProvider inUTC(clock, LocaleSettings{"en_US", "UTC"});
    // Has to run before the clock is moved: from 8 March in UTC a week back is 1 March.
    inUTC.discover(entry());
    GitHubProvider inHonolulu(clock, LocaleSettings{"en_US", "Pacific/Honolulu"});
    // In UTC it is 05:00 on 8 March, which would give 1 March again. The local 7 March gives 28
    // February, so the difference comes from the time zone alone.
    clock.setWallNow(now - 18h - 30min);  // 7 March, 19:00 in Honolulu
    inHonolulu.discover(entry());

    const QStringList closedCalls = tools.calls("gh").filter(QStringLiteral("is:closed"));
    ASSERT_EQ(closedCalls.size(), 2);
    // The space after the date is part of the check, so nothing else, such as a time, may follow
    // the day.
    EXPECT_TRUE(closedCalls[0].contains("closed:>=2026-03-01 ")) << closedCalls[0].toStdString();
    EXPECT_TRUE(closedCalls[1].contains("closed:>=2026-02-28 ")) << closedCalls[1].toStdString();
}

TEST_F(GitHubProviderTest, BoardItemsAreMarkedByStatusAndNamedByTheirTitles) {
    // "Ship it" comes three times to show how equal titles are told apart, and "DONE" and "done"
    // show that the case of a status does not matter.
    tools.on("gh", boardItems, StubAnswer::printing(R"({"items":[{"title":"Ship it","status":"DONE","type":"Issue"},
                                               {"title":"Write docs","status":"In Progress"},
                                               {"title":"Ship it","status":"Todo","type":"DraftIssue"},
                                               {"title":"Fix bug"},
                                               {"title":"Ship it","status":"done"}],"totalCount":5})"));

    const auto project = groupItems(provider.discover(entry(4)), "project");

    // A name is "project-" and the signed hash of the title, so a negative hash gives two hyphens
    // and "Fix bug", with a positive one, a single hyphen. Equal titles get "-2" and "-3" in board
    // order, and the first keeps the bare name.
    EXPECT_EQ(itemNames(project),
              (Strings{"project--2930763827655952024", "project--7491449219027240037", "project--2930763827655952024-2",
                       "project-1296868400529040866", "project--2930763827655952024-3"}));
    EXPECT_EQ(project[0].displayLabel, "\u2705 Ship it");
    EXPECT_EQ(project[0].enabled, false);
    EXPECT_EQ(project[0].description, "DONE");
    EXPECT_EQ(project[0].metadata, (Metadata{{"status", "DONE"}, {"type", "Issue"}}));
    EXPECT_EQ(project[0].promptOverride,
              "## Project Item: Ship it\n\nStatus: DONE\nType: Issue\n\nRun `gh project item-list 4 --format json` to "
              "see full project board state.");
    EXPECT_EQ(project[1].displayLabel, "\U0001F504 Write docs");
    EXPECT_EQ(project[1].enabled, std::nullopt);
    EXPECT_EQ(project[2].displayLabel, "\U0001F4CB Ship it");
    EXPECT_EQ(project[3].displayLabel, "\U0001F4CB Fix bug");
    EXPECT_EQ(project[3].description, std::nullopt);
    // In the metadata a missing status becomes "unknown" but a missing type stays empty. The
    // prompt below writes "unknown" for both.
    EXPECT_EQ(project[3].metadata, (Metadata{{"status", "unknown"}, {"type", ""}}));
    EXPECT_EQ(project[3].promptOverride,
              "## Project Item: Fix bug\n\nStatus: unknown\nType: unknown\n\nRun `gh project item-list 4 --format "
              "json` to see full project board state.");
    EXPECT_EQ(project[4].enabled, false);
}

TEST(GitHubProjectItemName, IsTheSignedFnv1aHashOfTheTitle) {
    // With no bytes the hash is the 64-bit FNV offset basis, 14695981039346656037. Read as a
    // signed number, that is less 2^64, it gives the negative value here.
    EXPECT_EQ(GitHubProvider::projectItemName(""), "project--3750763034362895579");
    EXPECT_EQ(GitHubProvider::projectItemName("a"), "project--5808556873153909620");
    EXPECT_EQ(GitHubProvider::projectItemName("foobar"), "project--8821353812377114648");
}

TEST_F(GitHubProviderTest, EachGroupFailsAlone) {
    // Serves as both the open and the closed list, so "issue-1" comes twice whenever both commands
    // succeed.
    const QByteArray oneIssue = R"([{"number":1,"title":"T","labels":[],"assignees":[],"state":"OPEN"}])";
    struct Failure {
        const char* name;
        QString failingCommand;
        Strings expected;
    };
    for (const Failure& failure : {
             Failure{"runs", runList, {"issue-1", "issue-1", "project-1296868400529040866"}},
             Failure{"open issues", openIssues, {"run-1", "issue-1", "project-1296868400529040866"}},
             Failure{"closed issues", closedIssues, {"run-1", "issue-1", "project-1296868400529040866"}},
             Failure{"board", boardItems, {"run-1", "issue-1", "issue-1"}},
         }) {
        StubTools failing;
        failing.on("gh", repoView, StubAnswer::printing(R"({"nameWithOwner":"acme/shop","owner":{"login":"acme"}})"));
        // Set before the good answers, because the first answer that matches a command wins. The
        // good one for the same command, added below, is then never used.
        failing.on("gh", failure.failingCommand, StubAnswer::failing(1));
        // The run has failed so that it is listed as "run-1". A passed one would turn into the
        // summary.
        failing.on("gh", runList, StubAnswer::printing("[" + run(1, "2026-03-08T20:30:00Z", "failure") + "]"));
        failing.on("gh", openIssues, StubAnswer::printing(oneIssue));
        failing.on("gh", closedIssues, StubAnswer::printing(oneIssue));
        failing.on("gh", boardItems, StubAnswer::printing(R"({"items":[{"title":"Fix bug"}]})"));

        EXPECT_EQ(itemNames(provider.discover(entry(4)).items), failure.expected) << failure.name;
        // The repository and the four lists: the commands after the failing one are still run.
        EXPECT_EQ(failing.calls("gh").size(), 5) << failure.name;
    }
}

TEST_F(GitHubProviderTest, AnUndecodableBoardIsLoggedAndTheRestReturned) {
    tools.on("gh", openIssues,
             StubAnswer::printing(R"([{"number":1,"title":"T","labels":[],"assignees":[],"state":"OPEN"}])"));
    // Valid JSON without the "items" key, so the command succeeds and only the decoding fails.
    tools.on("gh", boardItems, StubAnswer::printing(R"({"nodes":[]})"));

    const DiscoveryPage page = provider.discover(entry(4));

    EXPECT_EQ(itemNames(page.items), Strings{"issue-1"});
    EXPECT_TRUE(log.contains("Failed to parse project board response \u2014 schema may not match expectations"));
    EXPECT_TRUE(log.contains("Discovered 1 GitHub items in shop"));
}

TEST_F(GitHubProviderTest, WithoutAProjectNumberTheBoardIsNotAsked) {
    provider.discover(entry());
    // None of the other commands contains the word "project", so any match would be a call for the
    // board.
    EXPECT_TRUE(tools.calls("gh").filter(QStringLiteral("project")).isEmpty());
}

TEST_F(GitHubProviderTest, AHangingGhIsStoppedAtTheTimeLimit) {
    StubTools hanging;
    // The empty pattern fits every command line, so the very first question already hangs.
    hanging.on("gh", "", StubAnswer::hanging());
    GitHubProvider bounded(clock, LocaleSettings{"en_US", "UTC"}, 200ms);

    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(bounded.discover(entry(4)).items.empty());
    // The bound is far above 200 ms so that a slow machine does not fail the test, yet below the
    // minute the stub would take.
    EXPECT_LT(elapsed.elapsed(), 30000) << "stopped at 200 ms, not left to the stub's minute";
    // On a busy machine the run can be stopped before the stub has noted its call.
    EXPECT_LE(hanging.calls("gh").size(), 1);
    EXPECT_TRUE(log.contains("gh repo view stopped: it did not finish within 200 ms"));
    // The end of a stopped process may show a little later, so the test waits for it. It makes
    // sure the stop ends the process and not just the provider's wait.
    EXPECT_TRUE(host_test::waitUntil([&] { return hanging.livingHangers().empty(); }));
}

}  // namespace
}  // namespace corvane
