#include "host/platform/process/BoundedProcess.h"

#include "tests/host/support/EventLoop.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>

#include <csignal>
#include <optional>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using Outcome = ProcessRun::Outcome;

ProcessOptions collectingIn(const QString& folder) {
    ProcessOptions options;
    options.workingFolder = folder;
    options.collectOutput = true;
    return options;
}

// A shell script run the way a discovery provider runs its tools: waited for, output collected.
ProcessRun shell(const QString& script, std::chrono::milliseconds bound = 10s,
                 ProcessOptions options = collectingIn(QDir::tempPath())) {
    return runBoundedProcessWaiting(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, bound, options);
}

TEST(BoundedProcess, CollectsStandardOutputInItsFolderAndReadsNothingFromStandardInput) {
    // `cat` would wait for input forever if standard input were anything but the null device.
    const ProcessRun run = shell(QStringLiteral("cat; echo out; echo err >&2; pwd"));
    ASSERT_EQ(run.outcome, Outcome::completed) << run.detail;
    EXPECT_EQ(run.output, "out\n" + QDir::tempPath().toUtf8() + "\n");
}

TEST(BoundedProcess, ReadsALargeOutputWhileTheChildRunsAndEndsOneThatPassesTheCap) {
    const ProcessRun large = shell(QStringLiteral("head -c 3000000 /dev/zero"));
    ASSERT_EQ(large.outcome, Outcome::completed) << large.detail;
    EXPECT_EQ(large.output.size(), 3000000);

    ProcessOptions capped = collectingIn(QDir::tempPath());
    capped.maxOutput = 1000;
    // Without the cap this would print for a minute.
    const ProcessRun endless = shell(QStringLiteral("yes"), 60s, capped);
    EXPECT_EQ(endless.outcome, Outcome::failed);
    EXPECT_EQ(endless.output.size(), 1000);
}

TEST(BoundedProcess, FailuresAreToldApart) {
    const ProcessRun status = shell(QStringLiteral("echo partial; echo why >&2; exit 3"));
    EXPECT_EQ(status, (ProcessRun{Outcome::failed, 3, "why\n", "partial\n"}));

    const ProcessRun signalled = shell(QStringLiteral("kill -9 $$"));
    EXPECT_EQ(signalled.outcome, Outcome::failed);
    EXPECT_TRUE(signalled.endedBySignal);

    const ProcessRun missingProgram =
        runBoundedProcessWaiting(QStringLiteral("/nonexistent/tool"), {}, 10s, collectingIn(QDir::tempPath()));
    EXPECT_EQ(missingProgram.outcome, Outcome::notStarted);
    EXPECT_FALSE(missingProgram.detail.empty());

    const ProcessRun missingFolder = runBoundedProcessWaiting(QStringLiteral("/bin/true"), {}, 10s,
                                                              collectingIn(QStringLiteral("/nonexistent/folder")));
    EXPECT_EQ(missingFolder.outcome, Outcome::notStarted);
}

TEST(BoundedProcess, ATimeOutEndsTheChildAndWhatItStarted) {
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    SimulatedClock clock;
    std::optional<ProcessRun> run;
    // The shell notes its child's id in a file that appears whole, then waits for it.
    host_test::keepResult(
        runBoundedProcess(clock, QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"),
                           QStringLiteral("sleep 60 & echo $! > '%1.new'; mv '%1.new' '%1'; wait").arg(pidFile)},
                          3s, collectingIn(QDir::tempPath())),
        run);
    // The bound is reached only once the child has started its own and the run waits for its end.
    ASSERT_TRUE(host_test::waitUntil([&] { return QFile::exists(pidFile) && clock.pendingCalls() == 1; }, 60s));
    EXPECT_FALSE(run);
    clock.advance(3s);
    ASSERT_TRUE(host_test::waitUntil([&] { return run.has_value(); }, 60s));
    EXPECT_EQ(run->outcome, Outcome::timedOut);

    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto sleeper = static_cast<pid_t>(file.readAll().trimmed().toLongLong());
    ASSERT_GT(sleeper, 0);
    // Killed, and reaped by whoever adopted it.
    EXPECT_TRUE(host_test::waitUntil([&] { return ::kill(sleeper, 0) != 0; }, 60s));
}

TEST(BoundedProcess, AWorkerThreadWaitsForItsRunsOnItsOwnEventLoop) {
    // As a discovery provider does: several runs one after the other on a pool thread, which
    // has no event loop running of its own.
    QThreadPool worker;
    worker.setMaxThreadCount(1);
    QFuture<QByteArrayList> outputs = QtConcurrent::run(&worker, [] {
        QByteArrayList outputs;
        for (const char* word : {"one", "two"}) outputs += shell(QStringLiteral("echo %1").arg(word)).output;
        outputs += QByteArray::number(static_cast<int>(shell(QStringLiteral("sleep 30"), 200ms).outcome));
        return outputs;
    });
    ASSERT_TRUE(host_test::waitUntil([&] { return outputs.isFinished(); }, 30s));
    EXPECT_EQ(outputs.result(),
              (QByteArrayList{"one\n", "two\n", QByteArray::number(static_cast<int>(Outcome::timedOut))}));
}

}  // namespace
}  // namespace corvane
