/*
 * Runs ProcessShortcutRunner against small shell scripts that take the place of the shortcuts
 * tool. Each script leaves its traces in files of the fixture's temporary folder, where the test
 * reads them back, or in its exit status and error output, which come back in the ShortcutRun. The
 * processes are real but the runner's time-out follows the simulated clock, so a run of two
 * minutes ends as soon as the test advances it.
 */
#include "host/platform/scripting/ProcessShortcutRunner.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <csignal>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using host_test::run;

// A stand-in for the shortcuts tool: a shell script written into a temporary folder.
class ProcessShortcutRunnerTest : public ::testing::Test {
protected:
    // The file is closed before anyone runs it: that flushes the script, and Linux refuses to
    // execute a file still open for writing.
    QString stub(const QByteArray& body) {
        const QString path = folder.filePath(QStringLiteral("shortcuts"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // A missing file reads as empty, so a test can poll for one that its script has yet to write.
    QByteArray read(const QString& name) {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The quotes keep the path one word for the shell, as long as it has no single quote itself.
    QByteArray quotedPath(const QString& name) { return "'" + folder.filePath(name).toUtf8() + "'"; }

    QTemporaryDir folder;
    SimulatedClock clock;
};

TEST_F(ProcessShortcutRunnerTest, PassesRunAndTheNameAsTwoArguments) {
    // The brackets show where each argument starts and ends, which a plain `echo` would hide.
    ProcessShortcutRunner runner(clock, stub("for a in \"$@\"; do printf '[%s]' \"$a\"; done > " + quotedPath("args")));
    const ShortcutRun result = run(runner.run("Morning routine; $(touch x) *"));
    EXPECT_EQ(result.outcome, ShortcutRun::Outcome::completed);
    // The spaces, `;`, `$(…)` and `*` arrive unchanged within one pair of brackets: no shell has
    // split or expanded the name.
    EXPECT_EQ(read("args"), "[run][Morning routine; $(touch x) *]");
    EXPECT_FALSE(QFile::exists(folder.filePath("x")));
}

TEST_F(ProcessShortcutRunnerTest, NonZeroExitFailsWithTheErrorOutput) {
    ProcessShortcutRunner runner(clock, stub("echo 'no such shortcut' >&2; exit 3"));
    EXPECT_EQ(run(runner.run("Missing")), (ShortcutRun{ShortcutRun::Outcome::failed, 3, "no such shortcut\n"}));
}

TEST_F(ProcessShortcutRunnerTest, LargeErrorOutputNeverStallsTheRun) {
    // More than a pipe holds, so the tool would hang in its write if the runner stopped reading
    // once it has kept enough.
    ProcessShortcutRunner runner(clock, stub("head -c 1000000 /dev/zero | tr '\\0' e >&2; exit 1"));
    const ShortcutRun result = run(runner.run("Chatty"));
    EXPECT_EQ(result.outcome, ShortcutRun::Outcome::failed);
    EXPECT_EQ(result.detail.size(), static_cast<std::size_t>(ProcessShortcutRunner::keptErrorOutput));
}

TEST_F(ProcessShortcutRunnerTest, ARunPastTheBoundEndsWithItsProcessGroup) {
    ProcessShortcutRunner runner(clock, stub("sleep 300 & echo $! > " + quotedPath("child") + "; wait"));
    auto running = runner.run("Forever");
    // Waits for both the child's id and the runner's scheduled time-out, as advancing the clock
    // before that is scheduled would not count towards it.
    ASSERT_TRUE(host_test::waitUntil([&] { return !read("child").isEmpty() && clock.pendingCalls() == 1; }));
    const pid_t child = read("child").trimmed().toInt();

    // One second short of the 120 s bound the time-out must still be pending; the next second
    // fires it.
    clock.advance(119s);
    EXPECT_EQ(clock.pendingCalls(), 1u);
    clock.advance(1s);
    EXPECT_EQ(run(std::move(running)).outcome, ShortcutRun::Outcome::timedOut);
    // The tool's own child went with it (gone, or a zombie waiting for its new parent).
    EXPECT_TRUE(host_test::waitUntil([&] {
        // The state follows the command name in parentheses, as in `1234 (sleep) Z 1`.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
        return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
    }));
}

TEST_F(ProcessShortcutRunnerTest, AToolThatCannotStart) {
    ProcessShortcutRunner runner(clock, folder.filePath(QStringLiteral("not-installed")));
    EXPECT_EQ(run(runner.run("Any")).outcome, ShortcutRun::Outcome::notStarted);
}

TEST_F(ProcessShortcutRunnerTest, ToolComesFromTheSettings) {
    // An INI file in the temporary folder keeps the user's own settings out of the test.
    QSettings settings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    EXPECT_EQ(ProcessShortcutRunner::toolFromSettings(settings), "shortcuts");
    settings.setValue(ProcessShortcutRunner::toolSettingKey, QStringLiteral("/opt/bin/run-shortcut"));
    EXPECT_EQ(ProcessShortcutRunner::toolFromSettings(settings), "/opt/bin/run-shortcut");
}

}  // namespace
}  // namespace corvane
