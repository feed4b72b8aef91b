#include "host/discovery/GitProvider.h"

#include "tests/host/discovery/DiscoveryTestSupport.h"
#include "tests/host/discovery/StubTools.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <stdexcept>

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

// A git working copy in the temporary home folder, changed through the real git tool.
class Repository {
public:
    // The folder is made before git runs, because the process starts inside it. Naming the first
    // branch main keeps the expected branch names independent of the user's git configuration.
    explicit Repository(const QString& path) : path_(path) {
        QDir().mkpath(path_);
        git({"init", "-q", "-b", "main"});
    }

    const QString& path() const { return path_; }

    // Runs git in the working copy; commits carry `time` (seconds since the epoch) as their dates.
    QString git(const QStringList& arguments, qint64 time = 1700000000) const {
        // The process starts from the current environment, so git is looked up on whatever PATH
        // holds at that moment. Identity and dates are laid over it, which lets commits work
        // without a configured user and makes their order repeatable.
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The @ marks a raw count of seconds, so 1700000000 becomes "@1700000000 +0000" and git
        // does not try to read it as a calendar date.
        const QString date = QStringLiteral("@%1 +0000").arg(time);
        environment.insert(QStringLiteral("GIT_AUTHOR_DATE"), date);
        environment.insert(QStringLiteral("GIT_COMMITTER_DATE"), date);
        environment.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Ada"));
        environment.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("ada@example.test"));
        environment.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Ada"));
        environment.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("ada@example.test"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(path_);
        process.start(QStringLiteral("git"), arguments);
        // A git that cannot start, runs longer than 30 seconds or exits with an error throws, so a
        // test stops at the broken setup and not at a misleading expectation later.
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            throw std::runtime_error("git " + arguments.join(u' ').toStdString() +
                                     " failed: " + process.readAllStandardError().toStdString());
        }
        // Trimming removes the final newline, so the hash returned by commit() can be compared
        // directly with an item name.
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    // Replaces the whole file. The QFile closes at the end of the function, so the contents are on
    // disk before the next git command looks at them.
    void write(const QString& file, const QByteArray& contents) const {
        QFile out(QDir(path_).filePath(file));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write");
        out.write(contents);
    }

    // Commits a change of `file` with the subject `message`.
    QString commit(const QString& message, qint64 time = 1700000000, const QString& file = QStringLiteral("file.txt")) {
        // The counter makes the contents differ even when a message is repeated, so git has
        // something to commit: the first call with "First" writes "First 1", the next with the
        // same message "First 2".
        write(file, QStringLiteral("%1 %2\n").arg(message).arg(++changes_).toUtf8());
        git({"add", file});
        // Git refuses an empty message by default; the option is needed by the test that commits
        // without a subject.
        git({"commit", "-q", "--allow-empty-message", "-m", message}, time);
        // The short form of the hash is what the provider lists as a commit's name.
        return git({"rev-parse", "--short", "HEAD"});
    }

private:
    QString path_;
    int changes_ = 0;
};

// Member order matters: home has to exist before repository asks it for a path. Each test gets a
// new folder that is already initialised but has no commit yet.
class GitProviderTest : public ::testing::Test {
protected:
    host_test::TemporaryHome home;
    Repository repository{home.filePath(QStringLiteral("code/shop"))};
    GitProvider provider;
    LogCapture log;

    // Passing nullopt leaves projectDir unset, which is a different case from a path that does not
    // exist. The default names the fixture's repository through the home folder's "~".
    ProviderConfig entry(std::optional<std::string> projectDir = "~/code/shop") {
        ProviderConfig config;
        config.type = "git";
        config.projectDir = std::move(projectDir);
        return config;
    }
};

TEST_F(GitProviderTest, DescribesItselfAsTheGitProvider) {
    EXPECT_EQ(provider.providerType(), "git");
    EXPECT_EQ(provider.displayName(), "Git");
    EXPECT_EQ(provider.defaultIcon(), "arrow.triangle.branch");
    EXPECT_EQ(provider.defaultColor(), "#6B7280");
    // An empty optional means that the provider states no order of its own; the same holds for the
    // branch group below.
    EXPECT_EQ(provider.defaultSortOrder(), std::nullopt);
    EXPECT_EQ(provider.defaultGroupOrder(), (Strings{"branch", "changes", "commits", "stashes"}));
    const auto defaults = provider.groupDefaults();
    ASSERT_EQ(defaults.size(), 4u);
    EXPECT_EQ(defaults.at("stashes").label, "Stashes");
    EXPECT_EQ(defaults.at("stashes").color, "#EC4899");
    EXPECT_EQ(defaults.at("stashes").icon, "tray.and.arrow.down");
    EXPECT_EQ(defaults.at("changes").icon, "pencil.circle");
    EXPECT_EQ(defaults.at("commits").promptTemplate, "{{name}}");
    EXPECT_EQ(defaults.at("branch").sortOrder, std::nullopt);
}

// Goes through four reasons for an empty page. An unset projectDir and a folder without git data
// are silent, while a missing folder and a missing git tool are each reported once.
TEST_F(GitProviderTest, AnEntryWithoutAWorkingCopyGivesAnEmptyPage) {
    // With a commit in place the repository would fill a page, so the last case below is empty
    // only because git cannot be found.
    repository.commit("Start");
    EXPECT_TRUE(provider.discover(entry(std::nullopt)).items.empty());
    EXPECT_TRUE(log.messages("GitProvider").empty()) << "nothing is logged without projectDir";

    EXPECT_TRUE(provider.discover(entry("~/code/missing")).items.empty());
    EXPECT_EQ(log.messages("GitProvider"),
              std::vector<QString>{"Git provider: its projectDir " + home.filePath(QStringLiteral("code/missing")) +
                                   " does not exist, so it lists nothing"});

    // Clearing the log lets the next expectation see only what the plain folder causes.
    log.clear();
    QDir().mkpath(home.filePath(QStringLiteral("code/plain")));
    EXPECT_TRUE(provider.discover(entry("~/code/plain")).items.empty());
    EXPECT_TRUE(log.messages("GitProvider").empty());

    // Without the git tool: one warning that names it, for all the commands the page needs.
    const QByteArray path = qgetenv("PATH");
    // The folder does not exist, so no tool can be found on this path. PATH belongs to the whole
    // process and is put back right after the call, before the expectations run.
    qputenv("PATH", home.filePath(QStringLiteral("no-tools")).toUtf8());
    const DiscoveryPage withoutGit = provider.discover(entry());
    qputenv("PATH", path);
    EXPECT_TRUE(withoutGit.items.empty());
    EXPECT_EQ(log.messages("GitProvider"),
              std::vector<QString>{"Git provider: the git tool is not installed (not on the search path), so it "
                                   "lists nothing"});
}

// Besides the missing changes item, this pins the full form of a commit item. Two commits on one
// branch give three items, one branch and two commits, which is the number in the log line.
TEST_F(GitProviderTest, ACleanWorkingTreeHasNoChangesItem) {
    const QString first = repository.commit("First");
    const QString second = repository.commit("Second", 1700000100);

    const DiscoveryPage page = provider.discover(entry());

    EXPECT_TRUE(page.cursors.empty());
    EXPECT_TRUE(page.totalCounts.empty());
    EXPECT_TRUE(groupItems(page, "changes").empty());
    EXPECT_TRUE(groupItems(page, "stashes").empty());
    EXPECT_EQ(itemNames(groupItems(page, "branch")), Strings{"main"});
    // The newest commit comes first, so front() below is the second one.
    EXPECT_EQ(itemNames(groupItems(page, "commits")), (Strings{second.toStdString(), first.toStdString()}));
    EXPECT_EQ(log.messages("GitProvider"), std::vector<QString>{"Discovered 3 git items in shop"});

    const DiscoveredItem commit = groupItems(page, "commits").front();
    EXPECT_EQ(commit.displayLabel, second.toStdString() + " Second");
    ASSERT_TRUE(commit.description);
    EXPECT_TRUE(commit.description->starts_with("Ada, ")) << *commit.description;
    EXPECT_EQ(commit.metadata->at("author"), "Ada");
    EXPECT_EQ(commit.metadata->at("hash"), second.toStdString());
    // The date is relative to the present and changes as time passes, so the description is
    // compared with the item's own metadata and not with a fixed text.
    EXPECT_EQ(commit.description, "Ada, " + commit.metadata->at("date"));
    EXPECT_EQ(commit.promptOverride,
              "## Review Commit `" + second.toStdString() +
                  "`: Second\n\nAuthor: Ada\n\nPlease review this commit:\n\n1. Run `git show " + second.toStdString() +
                  "` to see the full diff\n2. Run `git show " + second.toStdString() +
                  " --stat` for a file summary\n\nProvide a review covering:\n- What the commit does and whether the "
                  "message accurately describes it\n- Code quality observations (potential bugs, style issues, "
                  "missing error handling)\n- Whether the change is complete or appears to be part of a larger "
                  "series");
    EXPECT_EQ(commit.icon, std::nullopt);
    EXPECT_EQ(commit.color, std::nullopt);
}

// In a linked worktree .git is a file that points to the main repository. A check that accepted
// only a .git folder would give an empty page here.
TEST_F(GitProviderTest, AGitFileCountsAsAWorkingCopy) {
    repository.commit("First");
    repository.git({"worktree", "add", "-q", "-b", "side", home.filePath(QStringLiteral("code/side"))});
    // Confirms the premise first; if git made a folder here, the rest would prove nothing about
    // files.
    ASSERT_TRUE(QFileInfo(home.filePath(QStringLiteral("code/side/.git"))).isFile());

    const DiscoveryPage page = provider.discover(entry("~/code/side"));
    const auto branches = groupItems(page, "branch");
    ASSERT_FALSE(branches.empty());
    // The main branch is listed from the worktree too, but the one checked out in this folder
    // leads and carries the dot.
    EXPECT_EQ(branches.front().displayLabel, "\u25CF side");
}

// One row of the status table: `change` alters a repository that already has file.txt committed,
// and the other fields say what the provider should make of it. The name becomes part of the
// test's name, so it may hold only letters, digits and underscores. An empty `stagedDescription`
// means that no second item is expected.
struct StatusCase {
    const char* name;
    std::function<void(Repository&)> change;
    std::string label;
    Metadata counts;
    std::optional<std::string> stagedDescription;
};

// Joins the repository fixture with the parameter, so GetParam() and entry() are both at hand in
// one test.
class GitChangesTest : public GitProviderTest, public ::testing::WithParamInterface<StatusCase> {};

// The summary item comes first in every case; the staged item follows only when something is in
// the index.
TEST_P(GitChangesTest, SummarisesTheStatusLines) {
    repository.commit("First");
    GetParam().change(repository);

    const auto changes = groupItems(provider.discover(entry()), "changes");

    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes[0].name, "changes-summary");
    EXPECT_EQ(changes[0].displayLabel, GetParam().label);
    EXPECT_EQ(changes[0].metadata, GetParam().counts);
    EXPECT_EQ(changes[0].description, std::nullopt);
    // Without staged files there is no second item, so the test leaves before it would index past
    // the end.
    if (!GetParam().stagedDescription) {
        EXPECT_EQ(changes.size(), 1u);
        return;
    }
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].name, "staged-changes");
    EXPECT_EQ(changes[1].displayLabel, "Staged: ready to commit");
    EXPECT_EQ(changes[1].description, GetParam().stagedDescription);
    EXPECT_EQ(changes[1].metadata, (Metadata{{"staged", GetParam().counts.at("staged")}}));
    EXPECT_EQ(changes[1].color, "#10B981");
    EXPECT_EQ(changes[1].icon, "checkmark.circle");
}

// The counts follow the two columns of git's short status. " M file.txt" is one modification and
// nothing staged. The total counts lines, not the sum of the columns, so a file that is both
// staged and modified adds one to each count but only one to the total.
INSTANTIATE_TEST_SUITE_P(
    Cases, GitChangesTest,
    ::testing::Values(StatusCase{"OneUnstagedModification",
                                 [](Repository& r) { r.write("file.txt", "changed\n"); },
                                 "1 modified",
                                 {{"modified", "1"}, {"untracked", "0"}, {"staged", "0"}, {"total", "1"}},
                                 std::nullopt},
                      StatusCase{"StagedNewFileAndUntrackedFile",
                                 [](Repository& r) {
                                     r.write("new.txt", "new\n");
                                     r.git({"add", "new.txt"});
                                     r.write("loose.txt", "loose\n");
                                 },
                                 "1 untracked, 1 staged",
                                 {{"modified", "0"}, {"untracked", "1"}, {"staged", "1"}, {"total", "2"}},
                                 "1 file staged"},
                      StatusCase{"StagedAndModifiedAgain",
                                 [](Repository& r) {
                                     // The second write to file.txt gives "MM file.txt" beside "A
                                     // other.txt". Both lines count as staged and the first also
                                     // as modified, so the counts are 1 and 2 while the total
                                     // stays 2.
                                     r.write("file.txt", "staged\n");
                                     r.write("other.txt", "other\n");
                                     r.git({"add", "file.txt", "other.txt"});
                                     r.write("file.txt", "changed again\n");
                                 },
                                 "1 modified, 2 staged",
                                 {{"modified", "1"}, {"untracked", "0"}, {"staged", "2"}, {"total", "2"}},
                                 "2 files staged"},
                      StatusCase{"TypeChangeInTheWorkTree",
                                 [](Repository& r) {
                                     // Replacing the file by a symbolic link gives " T file.txt",
                                     // which is neither modified, untracked nor staged. With those
                                     // three counts at zero the label falls back to the total, "1
                                     // changes". The link's target need not exist.
                                     QFile::remove(QDir(r.path()).filePath("file.txt"));
                                     QFile::link(QStringLiteral("elsewhere"), QDir(r.path()).filePath("file.txt"));
                                 },
                                 "1 changes",
                                 {{"modified", "0"}, {"untracked", "0"}, {"staged", "0"}, {"total", "1"}},
                                 std::nullopt}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// Both prompts quote the complete status, the staged one too, since its text tells the reader to
// pick lines by their first column.
TEST_F(GitProviderTest, ChangesPromptsHoldTheStatusWithItsColumns) {
    repository.commit("First");
    repository.write("file.txt", "changed\n");
    repository.write("new.txt", "new\n");
    repository.git({"add", "new.txt"});

    const auto changes = groupItems(provider.discover(entry()), "changes");

    ASSERT_EQ(changes.size(), 2u);
    // The leading space is the point of this test. If the output were trimmed as a whole, " M
    // file.txt" would become "M file.txt" and an unstaged change would look staged.
    const std::string status = " M file.txt\nA  new.txt";
    EXPECT_EQ(changes[0].promptOverride,
              "## Working Directory Changes (2 files)\n\nCurrent `git status --porcelain` output:\n```\n" + status +
                  "\n```\n\nPlease analyze these changes:\n\n1. Categorize the changes (new features, bug fixes, "
                  "refactoring, etc.)\n2. Identify any files that might need attention (large diffs, sensitive "
                  "files)\n3. Suggest logical commit groupings if there are multiple unrelated changes\n4. Run `git "
                  "diff` on specific files if you need more detail");
    EXPECT_EQ(changes[1].promptOverride,
              "## Staged Changes \u2014 Ready to Commit\n\nCurrent `git status --porcelain` output:\n```\n" + status +
                  "\n```\n\nPlease review the staged changes (lines where the first column is not ' ' or "
                  "'?'):\n\n1. Run `git diff --cached` to see exactly what will be committed\n2. Verify the staged "
                  "changes form a coherent, logical commit\n3. Suggest an appropriate commit message following "
                  "conventional commit style\n4. Flag any files that probably shouldn't be committed (secrets, "
                  "generated files, etc.)");
}

// Twelve branches, each committed a minute after the one before; `current` is checked out.
void makeTwelveBranches(Repository& repository, int currentByDate) {
    repository.commit("Base", 1700000000);
    for (int index = 1; index <= 12; ++index) {
        // The number is padded to two digits, so 5 gives "b05".
        const QString name = QStringLiteral("b%1").arg(index, 2, 10, QLatin1Char('0'));
        // Every branch starts from main, so it holds the base commit and one commit of its own.
        repository.git({"checkout", "-q", "-b", name, "main"});
        // Lower numbers are newer: b01 gets 1700000720, b02 1700000660 and b12 1700000060, with
        // main oldest at 1700000000. A branch's number is therefore also its rank by date.
        repository.commit("Work on " + name, 1700000000 + 60 * (13 - index));
    }
    // Checking out a branch changes no dates, so the current branch can be placed at any rank from
    // 1 to 12.
    repository.git({"checkout", "-q", QStringLiteral("b%1").arg(currentByDate, 2, 10, QLatin1Char('0'))});
}

// The ten latest are b01 to b10. The current b05 is among them and moves to the front, the others
// keep their order by date, and b11, b12 and main fall away.
TEST_F(GitProviderTest, TheCurrentBranchComesFirstAmongTheTenLatest) {
    makeTwelveBranches(repository, 5);

    const auto branches = groupItems(provider.discover(entry()), "branch");

    EXPECT_EQ(itemNames(branches), (Strings{"b05", "b01", "b02", "b03", "b04", "b06", "b07", "b08", "b09", "b10"}));
    EXPECT_EQ(branches[0].displayLabel, "\u25CF b05");
    EXPECT_EQ(branches[0].icon, "location.fill");
    EXPECT_EQ(branches[0].metadata->at("current"), "true");
    EXPECT_EQ(branches[0].metadata->at("lastCommit"), "Work on b05");
    // The current branch has nothing to be compared with, so its prompt asks for a review of its
    // state; other branches get the comparison checked below.
    EXPECT_EQ(branches[0].promptOverride,
              "## Review: Current Branch `b05`\n\nRepository: shop\n\nPlease review the current state of branch "
              "`b05`:\n\n1. Run `git log --oneline -10` to see recent commits\n2. Run `git status` to check for "
              "uncommitted changes\n3. Run `git diff --stat` to see what files have changed\n\nProvide a summary "
              "of:\n- What this branch is working on (based on recent commits)\n- Any uncommitted work that needs "
              "attention\n- Whether the branch is clean and ready for a PR");
    EXPECT_EQ(branches[1].displayLabel, "b01");
    EXPECT_EQ(branches[1].icon, std::nullopt);
    EXPECT_EQ(branches[1].metadata->at("current"), "false");
    // Direction matters in these ranges: b05..b01 lists what only b01 has, b01..b05 the reverse,
    // and the three dots show b01's changes since the two branches parted.
    EXPECT_EQ(branches[1].promptOverride,
              "## Compare: `b01` vs `b05`\n\nPlease compare branch `b01` against the current branch `b05`:\n\n1. Run "
              "`git log --oneline b05..b01` to see commits unique to `b01`\n2. Run `git log --oneline b01..b05` to "
              "see commits unique to `b05`\n3. Run `git diff --stat b05...b01` to see file differences\n\nProvide a "
              "summary of:\n- What `b01` contains that `b05` doesn't\n- Whether merging would be straightforward or "
              "has conflicts\n- Any notable divergence between the branches");
    ASSERT_TRUE(branches[1].description);
    // Only the two ends of the description are checked, because the age in between depends on the
    // day of the run.
    EXPECT_TRUE(branches[1].description->starts_with("Work on b01 (")) << *branches[1].description;
    EXPECT_TRUE(branches[1].description->ends_with(" ago)")) << *branches[1].description;
}

// The current branch is twelfth by date, so the limit of ten removes it before it could be moved
// to the front. None of the branches left may then be marked as current.
TEST_F(GitProviderTest, ACurrentBranchBeyondTheTenLatestIsLeftOut) {
    makeTwelveBranches(repository, 12);

    const auto branches = groupItems(provider.discover(entry()), "branch");

    EXPECT_EQ(branches.size(), 10u);
    for (const DiscoveredItem& branch : branches) {
        EXPECT_EQ(branch.metadata->at("current"), "false") << branch.name;
        EXPECT_FALSE(branch.displayLabel.starts_with("\u25CF")) << branch.name;
    }
}

// Without a branch checked out the current name is just "HEAD", which equals none of the listed
// names. Nothing is marked, and HEAD becomes the other side of each comparison.
TEST_F(GitProviderTest, ADetachedHeadMarksNoBranchAndIsComparedAgainst) {
    repository.commit("First");
    repository.git({"checkout", "-q", "--detach"});

    const auto branches = groupItems(provider.discover(entry()), "branch");

    // git lists the detached head as "(HEAD detached at …)", which is not "HEAD" either.
    ASSERT_EQ(branches.size(), 2u);
    EXPECT_TRUE(branches[0].name.starts_with("(HEAD detached at ")) << branches[0].name;
    EXPECT_EQ(branches[1].name, "main");
    for (const DiscoveredItem& branch : branches) {
        EXPECT_EQ(branch.metadata->at("current"), "false") << branch.name;
        EXPECT_TRUE(branch.promptOverride->starts_with("## Compare: `" + branch.name + "` vs `HEAD`")) << branch.name;
    }
}

// The subject is the last field of a branch line, after name and age, so bars inside it have to
// stay part of it and not start new fields.
TEST_F(GitProviderTest, SubjectsKeepTheirBarsAndAnEmptySubjectLeavesTheDate) {
    repository.commit("Fix a | b | c");
    repository.git({"checkout", "-q", "-b", "quiet"});
    // The later date makes this commit the newest, and its branch is checked out as well, so quiet
    // is expected before main.
    repository.commit("", 1700000100);

    const auto branches = groupItems(provider.discover(entry()), "branch");

    ASSERT_EQ(itemNames(branches), (Strings{"quiet", "main"}));
    EXPECT_EQ(branches[1].metadata->at("lastCommit"), "Fix a | b | c");
    EXPECT_TRUE(branches[1].description->starts_with("Fix a | b | c (")) << *branches[1].description;
    EXPECT_EQ(branches[0].metadata->at("lastCommit"), "");
    // With a subject the age stands in brackets after it; without one the age stands alone, so no
    // opening bracket may be left at the start.
    EXPECT_TRUE(branches[0].description->ends_with(" ago")) << *branches[0].description;
    EXPECT_FALSE(branches[0].description->starts_with("(")) << *branches[0].description;
}

// Branch names may contain characters that the shell acts on. The prompts hold commands meant to
// be run, so such a name has to reach git there as one literal word.
TEST_F(GitProviderTest, AHostileBranchNameIsQuotedInsideCommands) {
    repository.commit("First");
    // Git allows no spaces in a branch name, so ${IFS} takes their place. The single quote is
    // there because it would end a simply quoted word.
    const std::string hostile = "x;touch${IFS}pwned'$(id)";
    repository.git({"branch", QString::fromStdString(hostile)});

    const auto branches = groupItems(provider.discover(entry()), "branch");

    ASSERT_EQ(branches.size(), 2u);
    // The item is looked up by its name, so the test does not depend on how two branches at the
    // same commit are ordered.
    const DiscoveredItem& other = branches[0].name == hostile ? branches[0] : branches[1];
    ASSERT_EQ(other.name, hostile);
    // Inside single quotes only the quote itself needs care: the word is closed, an escaped quote
    // is added and the word is opened again, giving '\'' in the middle.
    const std::string word = "'x;touch${IFS}pwned'\\''$(id)'";
    const std::string& prompt = *other.promptOverride;
    // The heading and the prose show the name as it is; only the arguments of commands are quoted,
    // and main stays bare because it needs no quotes.
    EXPECT_TRUE(prompt.starts_with("## Compare: `" + hostile + "` vs `main`")) << prompt;
    EXPECT_NE(prompt.find("1. Run `git log --oneline main.." + word + "` to see commits unique to `" + hostile + "`"),
              std::string::npos)
        << prompt;
    EXPECT_NE(prompt.find("2. Run `git log --oneline " + word + "..main`"), std::string::npos) << prompt;
    EXPECT_NE(prompt.find("3. Run `git diff --stat main..." + word + "`"), std::string::npos) << prompt;
}

TEST_F(GitProviderTest, StashesListTheirReferencesAndMessages) {
    repository.commit("First");
    // A tracked file has to differ from the last commit, or git would have nothing to stash.
    repository.write("file.txt", "stash me\n");
    // Git puts the branch in front of the message and stores "On main: half | done". The bar
    // checks that only the first separator of a line divides the reference from the message.
    repository.git({"stash", "push", "-q", "-m", "half | done"});

    const auto stashes = groupItems(provider.discover(entry()), "stashes");

    ASSERT_EQ(stashes.size(), 1u);
    EXPECT_EQ(stashes[0].name, "stash@{0}");
    EXPECT_EQ(stashes[0].displayLabel, "On main: half | done");
    EXPECT_EQ(stashes[0].description, "stash@{0}");
    EXPECT_EQ(stashes[0].metadata, (Metadata{{"ref", "stash@{0}"}, {"message", "On main: half | done"}}));
    EXPECT_EQ(stashes[0].promptOverride,
              "## Stash: stash@{0} \u2014 On main: half | done\n\nPlease inspect this stash:\n\n1. Run `git stash show "
              "stash@{0}` for a summary of changes\n2. Run `git stash show -p stash@{0}` for the full diff\n\nProvide "
              "a summary of:\n- What the stashed changes contain\n- Whether the stash is still relevant to the "
              "current branch\n- Recommendation: apply, drop, or keep for later");
}

// Feeds the parser lines that end before their last field. Missing fields become empty text and
// the item stays, unless the line lacks what makes it an item at all. Only the folder of the real
// repository matters here, as the stubs answer the git calls.
TEST_F(GitProviderTest, ShortLinesOfTheToolAreReadAsFarAsTheyGo) {
    StubTools tools;
    tools.on("git", "rev-parse", StubAnswer::printing("main\n"));
    // The first line has a name only, the second a name and an age without a subject.
    tools.on("git", "branch", StubAnswer::printing("main\nfeature|2 days ago\n"));
    tools.on("git", "status", StubAnswer::printing(""));
    // The length is given because the text holds a NUL, at which a plain conversion would stop: 6
    // + 1 + 14 + 1 + 6 + 1 = 29 bytes. The first line has a hash and a subject but no author or
    // date.
    tools.on("git", "log", StubAnswer::printing(QByteArray("abc123\0Only a subject\nlonely\n", 29)));
    tools.on("git", "stash", StubAnswer::printing("stash@{0}\n"));

    const DiscoveryPage page = provider.discover(entry());

    const auto branches = groupItems(page, "branch");
    ASSERT_EQ(branches.size(), 2u);
    EXPECT_EQ(branches[0].description, "") << "neither date nor subject";
    EXPECT_EQ(branches[1].description, "2 days ago");
    const auto commits = groupItems(page, "commits");
    ASSERT_EQ(itemNames(commits), Strings{"abc123"}) << "a line without a NUL is skipped";
    EXPECT_EQ(commits[0].description, "");
    EXPECT_EQ(commits[0].metadata, (Metadata{{"hash", "abc123"}, {"author", ""}, {"date", ""}}));
    const auto stashes = groupItems(page, "stashes");
    ASSERT_EQ(stashes.size(), 1u);
    // Without a message the reference takes its place, both as label and in the metadata.
    EXPECT_EQ(stashes[0].displayLabel, "stash@{0}");
    EXPECT_EQ(stashes[0].metadata->at("message"), "stash@{0}");
}

// The groups fail separately: changes and stashes still appear although two other commands give
// nothing usable.
TEST_F(GitProviderTest, AFailingCommandEmptiesOnlyTheGroupsThatNeedIt) {
    StubTools tools;
    tools.on("git", "rev-parse", StubAnswer::failing(128));
    // This answer is well formed, so the empty branch group below can only come from the failed
    // rev-parse.
    tools.on("git", "branch", StubAnswer::printing("main|now|x\n"));
    tools.on("git", "status", StubAnswer::printing("?? new.txt\n"));
    // The byte 0xff occurs nowhere in UTF-8. The command itself exits normally, so it is the
    // decoding that fails.
    tools.on("git", "log", StubAnswer::printing("not utf-8 \xff\n"));
    tools.on("git", "stash", StubAnswer::printing("stash@{0}|wip\n"));

    const DiscoveryPage page = provider.discover(entry());

    EXPECT_TRUE(groupItems(page, "branch").empty()) << "branches need the current branch too";
    EXPECT_TRUE(groupItems(page, "commits").empty()) << "output that is not UTF-8 counts as a failure";
    EXPECT_EQ(groupItems(page, "changes").size(), 1u);
    EXPECT_EQ(groupItems(page, "stashes").size(), 1u);

    // This replaces PATH by an empty folder and so hides the stubs above as well. The two objects
    // are destroyed in reverse order, which brings back first the stubs' path and then the
    // original one.
    StubTools none(/*only=*/true);
    EXPECT_TRUE(provider.discover(entry()).items.empty()) << "git missing from the search path";
}

TEST_F(GitProviderTest, AHangingGitIsStoppedAtTheTimeLimit) {
    repository.commit("First");
    // Created after the commit, which needs the real git.
    StubTools tools;
    // An empty prefix matches any arguments, so whichever command the provider starts will hang.
    tools.on("git", "", StubAnswer::hanging());
    // The limit applies to each run, so four runs take about 800 ms. The bound of 30 seconds below
    // leaves room for a slow machine and is still half of one stub's sleep.
    GitProvider bounded(200ms);

    QElapsedTimer elapsed;
    elapsed.start();
    const DiscoveryPage page = bounded.discover(entry());

    EXPECT_TRUE(page.items.empty());
    EXPECT_LT(elapsed.elapsed(), 30000) << "four runs stopped at 200 ms, not left to the stub's minute";
    // On a busy machine a run can be stopped before the stub has noted its call, so the runs
    // are told by what the provider logged of them.
    std::vector<QString> stopped;
    for (const QString& message : log.messages("GitProvider")) {
        // Keeps the part before the marker, which is the command, and drops the reason that
        // follows it.
        if (message.contains(" stopped: ")) stopped.push_back(message.section(" stopped: ", 0, 0));
    }
    EXPECT_EQ(stopped, (std::vector<QString>{"git rev-parse --abbrev-ref", "git status --porcelain",
                                             "git log --format=%h%x00%s%x00%an%x00%cr", "git stash list"}))
        << "branch needs rev-parse";
    // An upper bound only, for the reason given above; a fifth call would mean that git branch was
    // started without its rev-parse.
    EXPECT_LE(tools.calls("git").size(), 4);
    // The sleeping process is a child of the stub's shell, so stopping the shell alone would leave
    // it running. It may take a moment to disappear, hence the wait.
    EXPECT_TRUE(host_test::waitUntil([&] { return tools.livingHangers().empty(); }));
}

}  // namespace
}  // namespace corvane
