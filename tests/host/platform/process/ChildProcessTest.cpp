/*
 * Runs real `/bin/sh` children through ChildProcess and checks what `run()` gives back: the
 * collected output, or an error with a kind and a description. `shell` builds the child for most
 * tests, while the tests for a missing program or folder build theirs directly. The runs take real
 * time, so the bounds are chosen well away from what a busy machine needs.
 */
#include "host/platform/process/ChildProcess.h"

#include "tests/host/support/EventLoop.h"

#include <gtest/gtest.h>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <csignal>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using Kind = ChildProcessFailure::Kind;

ChildProcess shell(const QString& script, std::chrono::milliseconds timeout = 10s) {
    return ChildProcess{QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, QDir::tempPath(), timeout};
}

TEST(ChildProcess, CollectsStandardOutputOnlyAndReadsNothingFromStandardInput) {
    // `cat` would wait for input forever if standard input were anything but the null device.
    auto output = shell(QStringLiteral("cat; echo out; echo err >&2; pwd")).run();
    ASSERT_TRUE(output) << output.error().description;
    EXPECT_EQ(*output, "out\n" + QDir::tempPath().toUtf8() + "\n");
}

TEST(ChildProcess, ReadsALargeOutputWhileTheChildRuns) {
    // Far more than a pipe holds: the child blocks in its write until someone reads, so reading
    // only after its end would run into the bound.
    auto output = shell(QStringLiteral("head -c 3000000 /dev/zero")).run();
    ASSERT_TRUE(output) << output.error().description;
    EXPECT_EQ(output->size(), 3000000);
}

TEST(ChildProcess, FailuresAreToldApart) {
    auto status = shell(QStringLiteral("echo partial; exit 3")).run();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().kind, Kind::unsuccessful);
    EXPECT_EQ(status.error().description, "it ended with status 3");

    // `$$` is the shell's own id, so it dies by a signal without an exit status, yet shares the
    // kind of a non-zero status.
    auto signalled = shell(QStringLiteral("kill -9 $$")).run();
    ASSERT_FALSE(signalled);
    EXPECT_EQ(signalled.error().kind, Kind::unsuccessful);

    auto missingProgram = ChildProcess{QStringLiteral("/nonexistent/tool"), {}, QDir::tempPath()}.run();
    ASSERT_FALSE(missingProgram);
    EXPECT_EQ(missingProgram.error().kind, Kind::notStarted);

    // `/bin/true` exists, so only the working folder can stop the start.
    auto missingFolder = ChildProcess{QStringLiteral("/bin/true"), {}, QStringLiteral("/nonexistent/folder")}.run();
    ASSERT_FALSE(missingFolder);
    EXPECT_EQ(missingFolder.error().kind, Kind::notStarted);
}

TEST(ChildProcess, ATimeOutKillsTheChildAndWhatItStarted) {
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    QElapsedTimer elapsed;
    elapsed.start();
    // Time enough for the shell to start its child and note it even on a busy machine.
    auto result = shell(QStringLiteral("sleep 60 & echo $! > '%1'; wait").arg(pidFile), 3s).run();
    // Between the 3 s bound and the 60 s sleep: passing shows that the run did not wait for the
    // sleeper's own end.
    EXPECT_LT(elapsed.elapsed(), 30000);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Kind::timedOut);

    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto sleeper = static_cast<pid_t>(file.readAll().trimmed().toLongLong());
    // An empty file would convert to 0, and `kill` with 0 addresses the caller's whole process
    // group instead of one process.
    ASSERT_GT(sleeper, 0);
    // Killed, and reaped by whoever adopted it.
    EXPECT_TRUE(host_test::waitUntil([&] { return ::kill(sleeper, 0) != 0; }, 5s));
}

}  // namespace
}  // namespace corvane
