/*
 * Checks how a terminal's window title is turned into a working folder, a running program and a
 * Git branch. The two title parsers are run over tables that pair a title with the expected value,
 * where nullopt means the title yields nothing. The branch tests lay out repositories under a
 * temporary folder, by hand or with git itself, and ask for the branch from folders inside them.
 * The last test runs all three readings together through buildTerminalContext.
 */
#include "host/actions/TerminalContextReader.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

namespace corvane {
namespace {

using namespace TerminalContextReader;
using std::nullopt;

TEST(TerminalTitleTest, WorkingFolderFromTheTitle) {
    // Has to exist before the titles are parsed, because "~" is expected to expand to this folder
    // and not to the home of whoever runs the tests.
    host_test::TemporaryHome home;
    const std::string homePath = home.path().toStdString();
    // A user and host prefix and whatever follows a dash are dropped, and the rest counts only if
    // it is a path. "me@box: build" leaves "build", which is none, so there is no folder. The
    // "~root" case relies on the root account's home being /root.
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> titles = {
        {"/Users/me/proj \u2014 -zsh \u2014 80\u00d724", "/Users/me/proj"},
        {"me@box: ~/src/app \u2014 zsh", homePath + "/src/app"},
        {"me@box: ~/src/app", homePath + "/src/app"},
        {"me@box: /srv/www", "/srv/www"},
        {"/home/me/proj - vim", "/home/me/proj"},
        {"~", homePath},
        {"~root/notes - less", "/root/notes"},
        {"me@box: build", nullopt},
        {"vim (main.c)", nullopt},
        {"", nullopt},
        {nullopt, nullopt},
    };
    for (const auto& [title, folder] : titles)
        EXPECT_EQ(parseWorkingDirectoryFromTitle(title), folder) << title.value_or("(none)");
    // A tilde with an unknown user is left as it was written, not replaced by a guess.
    EXPECT_EQ(expandTilde("~nosuchuser-corvane/x"), "~nosuchuser-corvane/x");
}

TEST(TerminalTitleTest, RunningProgramFromTheTitle) {
    // Dashes come before parentheses: "notes.txt (~/docs) - VIM" gives "VIM", and only a title
    // without dashes falls back to the text in parentheses. With em dashes the piece after the
    // first one is taken, which skips a trailing size such as 80×24. With hyphens, blank pieces at
    // the end are passed over, so "a - b -  " gives "b".
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> titles = {
        {"/Users/me/proj \u2014 -zsh \u2014 80\u00d724", "-zsh"},
        {"me@box: ~/src/app \u2014 zsh", "zsh"},
        {"notes.txt (~/docs) - VIM", "VIM"},
        {"a - b -  ", "b"},
        {"vim (main.c) here", "main.c"},
        {"top", nullopt},
        {"broken (paren", nullopt},
        {"", nullopt},
    };
    for (const auto& [title, process] : titles)
        EXPECT_EQ(parseRunningProcess(title), process) << title.value_or("(none)");
}

class GitBranchTest : public ::testing::Test {
protected:
    // Creates the parent folders too, so a test can name a deep path directly. The file is closed
    // on leaving the method, which puts its contents on disk before the caller goes on.
    QString make(const QString& relative, const QByteArray& contents = {}) {
        const QString path = root.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path;
    }
    // Creates the folder if need be and returns its absolute path in the string type the reader
    // takes.
    std::string at(const QString& relative) {
        QDir().mkpath(root.filePath(relative));
        return root.filePath(relative).toStdString();
    }
    // Runs git with its settings on the command line, so the result does not hang on the machine's
    // own configuration: an identity for commits, "main" as the first branch, and leave to clone
    // from a local path, which the submodule needs. A failure or a run over 30 seconds is reported
    // with git's output and returns false.
    bool git(const QString& folder, const QStringList& arguments) {
        QProcess process;
        process.setWorkingDirectory(root.filePath(folder));
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("git"),
                      QStringList{QStringLiteral("-c"), QStringLiteral("user.name=t"), QStringLiteral("-c"),
                                  QStringLiteral("user.email=t@t"), QStringLiteral("-c"),
                                  QStringLiteral("protocol.file.allow=always"), QStringLiteral("-c"),
                                  QStringLiteral("init.defaultBranch=main")} +
                          arguments);
        const bool done = process.waitForFinished(30000) && process.exitCode() == 0;
        if (!done) ADD_FAILURE() << process.readAll().toStdString();
        return done;
    }

    // Every test gets a fresh folder, which is deleted with its contents when the fixture goes.
    QTemporaryDir root;
};

TEST_F(GitBranchTest, ReadsTheHeadOfTheNearestRepository) {
    make(QStringLiteral("repo/.git/HEAD"), "ref: refs/heads/feature/x\n");
    EXPECT_EQ(getGitBranch(at(QStringLiteral("repo"))), "feature/x");
    EXPECT_EQ(getGitBranch(at(QStringLiteral("repo/src/deep"))), "feature/x");
    // A folder that does not exist is walked by its text all the same.
    EXPECT_EQ(getGitBranch(root.filePath(QStringLiteral("repo/gone/away")).toStdString()), "feature/x");

    // Without a branch reference, HEAD holds a commit id and the first seven digits stand in for
    // the branch. "abc" is too short to be one, and a branch name that is not valid UTF-8 gives no
    // branch either.
    make(QStringLiteral("detached/.git/HEAD"), "0123456789abcdef0123456789abcdef01234567\n");
    EXPECT_EQ(getGitBranch(at(QStringLiteral("detached"))), "0123456");
    make(QStringLiteral("short/.git/HEAD"), "abc\n");
    EXPECT_EQ(getGitBranch(at(QStringLiteral("short"))), nullopt);
    make(QStringLiteral("binary/.git/HEAD"), "ref: refs/heads/\xff\xfe\n");
    EXPECT_EQ(getGitBranch(at(QStringLiteral("binary"))), nullopt);

    // The search climbs through the parent folders, so this holds only while no folder above the
    // temporary one is a repository.
    EXPECT_EQ(getGitBranch(at(QStringLiteral("elsewhere"))), nullopt);
    EXPECT_EQ(getGitBranch("/"), nullopt);
}

TEST_F(GitBranchTest, FollowsAGitFileToItsHead) {
    // In a linked worktree, .git is a file whose "gitdir:" line names the folder that holds HEAD.
    // Here that path is absolute.
    make(QStringLiteral("main/.git/worktrees/wt/HEAD"), "ref: refs/heads/topic\n");
    make(QStringLiteral("wt/.git"),
         "gitdir: " + root.filePath(QStringLiteral("main/.git/worktrees/wt")).toUtf8() + "\n");
    EXPECT_EQ(getGitBranch(at(QStringLiteral("wt/lib"))), "topic");

    make(QStringLiteral("main/.git/modules/sub/HEAD"), "fedcba9876543210fedcba9876543210fedcba98\n");
    // A relative path counts from the folder of the .git file: main/sub and ../.git/modules/sub
    // lead to main/.git/modules/sub.
    make(QStringLiteral("main/sub/.git"), "gitdir: ../.git/modules/sub\n");
    EXPECT_EQ(getGitBranch(at(QStringLiteral("main/sub"))), "fedcba9");

    make(QStringLiteral("dangling/.git"), "gitdir: ../nowhere\n");
    make(QStringLiteral("outer/.git/HEAD"), "ref: refs/heads/outer\n");
    // A .git file that points nowhere does not end the search: it goes on upwards and finds the
    // repository of the outer folder.
    make(QStringLiteral("outer/dangling/.git"), "gitdir: ../nowhere\n");
    EXPECT_EQ(getGitBranch(at(QStringLiteral("outer/dangling"))), "outer");
}

TEST_F(GitBranchTest, WorktreesAndSubmodulesThatGitMade) {
    if (QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty()) GTEST_SKIP() << "needs git";
    QDir(root.path()).mkpath(QStringLiteral("lib"));
    QDir(root.path()).mkpath(QStringLiteral("app"));
    ASSERT_TRUE(git(QStringLiteral("lib"), {QStringLiteral("init"), QStringLiteral("-q")}));
    // Both repositories need a commit first: the worktree's new branch starts from one, and the
    // submodule checks one out. An empty commit is enough.
    ASSERT_TRUE(
        git(QStringLiteral("lib"), {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                                    QStringLiteral("-m"), QStringLiteral("lib")}));
    ASSERT_TRUE(git(QStringLiteral("app"), {QStringLiteral("init"), QStringLiteral("-q")}));
    ASSERT_TRUE(
        git(QStringLiteral("app"), {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                                    QStringLiteral("-m"), QStringLiteral("app")}));
    ASSERT_TRUE(
        git(QStringLiteral("app"), {QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"),
                                    QStringLiteral("-b"), QStringLiteral("feature/wt"), QStringLiteral("../app-wt")}));
    ASSERT_TRUE(git(QStringLiteral("app"), {QStringLiteral("submodule"), QStringLiteral("add"), QStringLiteral("-q"),
                                            root.filePath(QStringLiteral("lib")), QStringLiteral("vendor/lib")}));

    EXPECT_EQ(getGitBranch(at(QStringLiteral("app"))), "main");
    EXPECT_EQ(getGitBranch(at(QStringLiteral("app-wt"))), "feature/wt");
    // The submodule is a clone of lib, so it reports lib's branch and not that of the app around
    // it.
    EXPECT_EQ(getGitBranch(at(QStringLiteral("app/vendor/lib"))), "main");
}

TEST(TerminalContextTest, BuildsTheWholeContextFromATitle) {
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("proj/.git"));
    QFile head(root.filePath(QStringLiteral("proj/.git/HEAD")));
    ASSERT_TRUE(head.open(QIODevice::WriteOnly));
    head.write("ref: refs/heads/main\n");
    // Closing writes out the buffered text; without it, the reader could find an empty HEAD.
    head.close();
    const std::string folder = root.filePath(QStringLiteral("proj")).toStdString();
    const std::string title = folder + " \u2014 -zsh \u2014 80\u00d724";
    EXPECT_EQ(buildTerminalContext(title), (TerminalContext{"main", "-zsh", folder, title}));
    EXPECT_EQ(buildTerminalContext(nullopt), TerminalContext{});
}

}  // namespace
}  // namespace corvane
