/*
 * Runs a program for at most a given time and reports how it ended, with its output if asked. The
 * coroutine waits twice, first until the program has started or failed to, then until it ends or
 * the bound passes. When the bound passes, the program's whole process group is killed, or, with
 * keepRunningIn set, the process is handed to that object and left running. The drain functions
 * collect output during the waits and share the buffers with the final result.
 */
#include "host/platform/process/BoundedProcess.h"

#include "host/platform/base/QueuedWake.h"
#include "host/platform/time/Clock.h"
#include "host/platform/time/SystemClock.h"

#include <QtCore/QProcess>

#include <unistd.h>
#include <csignal>
#include <memory>

namespace corvane {

namespace {

void configure(QProcess& process, const QString& program, const QStringList& arguments, const ProcessOptions& options) {
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(options.workingFolder);
    // A program that reads its input gets end of file at once instead of waiting for it.
    process.setStandardInputFile(QProcess::nullDevice());
    // A program that may outlive the run writes straight to the host's own channels, as nobody
    // would read its pipes later. Otherwise error output is captured, and standard output is
    // captured or forwarded as asked.
    if (options.keepRunningIn) {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    } else {
        process.setProcessChannelMode(options.collectOutput ? QProcess::SeparateChannels
                                                            : QProcess::ForwardedOutputChannel);
    }
    // Its own process group, so that ending the run also ends what the program started.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

}  // namespace

QCoro::Task<ProcessRun> runBoundedProcess(Clock& clock, QString program, QStringList arguments,
                                          std::chrono::milliseconds bound, ProcessOptions options) {
    auto process = std::make_unique<QProcess>();
    configure(*process, program, arguments, options);

    QByteArray errorOutput;
    QByteArray output;
    bool outputTooLarge = false;
    // The group is the program's id, taken once it runs: the id reads 0 once the program has
    // ended, and a signal to group 0 would reach the host's own group.
    pid_t group = 0;
    const auto endGroup = [&group, &process] {
        // Output can exceed its limit before the run resumes and stores the id, so the id is
        // fetched here when still needed.
        if (group == 0 && process->state() == QProcess::Running) group = static_cast<pid_t>(process->processId());
        // A negative id signals the whole group, which includes children the program started in
        // it.
        if (group > 0) ::kill(-group, SIGKILL);
    };
    const auto drainErrors = [&] {
        const QByteArray chunk = process->readAllStandardError();
        // Keeps the beginning of the error output and drops the rest, though the pipe is still
        // emptied. With a limit of 100 bytes, 90 held and 30 arriving, 10 are added.
        if (errorOutput.size() < keptErrorOutput) errorOutput += chunk.left(keptErrorOutput - errorOutput.size());
    };
    const auto drainOutput = [&] {
        if (outputTooLarge) return;
        output += process->readAllStandardOutput();
        // Output of exactly maxOutput bytes is accepted; one byte more cuts it to the limit and
        // ends the program.
        if (output.size() > options.maxOutput) {
            outputTooLarge = true;
            output.truncate(options.maxOutput);
            endGroup();
        }
    };
    // The drain functions refer to locals of this run, so they must not stay connected to a
    // process that is handed over and outlives it.
    if (!options.keepRunningIn) {
        QObject::connect(process.get(), &QProcess::readyReadStandardError, process.get(), drainErrors);
        if (options.collectOutput) {
            QObject::connect(process.get(), &QProcess::readyReadStandardOutput, process.get(), drainOutput);
        }
    }

    // Each wait resumes the run from the event loop, after the process's own signal returned.
    const auto started = QueuedWake::make();
    // Connected before start() so that no state change is missed. Running and NotRunning both wake
    // the run, as a failed start must not leave it waiting.
    const auto startWatch = QObject::connect(process.get(), &QProcess::stateChanged, process.get(),
                                             [started](QProcess::ProcessState state) {
                                                 if (state != QProcess::Starting) started->wake();
                                             });
    process->start(QIODevice::ReadOnly);
    // Covers a start that is already decided when start() returns.
    if (process->state() != QProcess::Starting) started->wake();
    QueuedWake::Awaiter startedOrNot{started};
    co_await startedOrNot;
    QObject::disconnect(startWatch);
    // There is no process to end or drain in this case.
    if (process->error() == QProcess::FailedToStart) {
        co_return ProcessRun{ProcessRun::Outcome::notStarted, -1, process->errorString().toStdString()};
    }

    group = static_cast<pid_t>(process->processId());
    bool timedOut = false;
    const auto ended = QueuedWake::make();
    QObject::connect(process.get(), &QProcess::finished, process.get(), [ended] { ended->wake(); });
    // Declared after the flag and the function its callback refers to, so it is destroyed before
    // them.
    const auto deadline = clock.schedule(bound, [&timedOut, &options, &endGroup, ended] {
        timedOut = true;
        // An ended group is waited for until the program is gone; one left running is not.
        if (options.keepRunningIn) {
            ended->wake();
        } else {
            endGroup();
        }
    });
    // The program may have ended before finished was connected, and that signal does not come
    // again.
    if (process->state() == QProcess::NotRunning) ended->wake();
    QueuedWake::Awaiter endedOrBound{ended};
    co_await endedOrBound;

    // The state is checked again because the program may have ended just as the bound passed; it
    // is then reported by its exit code like any other.
    if (options.keepRunningIn && process->state() != QProcess::NotRunning) {
        // Ownership moves to the keepRunningIn object, and the process deletes itself when it
        // finishes. Left in the unique_ptr, it would be killed on return.
        QProcess* running = process.release();
        running->setParent(options.keepRunningIn);
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
        co_return ProcessRun{ProcessRun::Outcome::timedOut, -1, {}};
    }
    // Picks up what was still buffered when the program ended; this may also be where the output
    // turns out too large.
    if (!options.keepRunningIn) {
        drainErrors();
        if (options.collectOutput) drainOutput();
    }

    // Tested before the exit status, since a program killed at the bound would otherwise be
    // reported as failed.
    if (timedOut && !options.keepRunningIn)
        co_return ProcessRun{ProcessRun::Outcome::timedOut, -1, errorOutput.toStdString(), output};
    const bool signalled = process->exitStatus() != QProcess::NormalExit;
    // Too much output is a failure even when the program exited with 0 before the kill reached it.
    // An exit code of 3 gives failed with code 3 and signalled false.
    if (outputTooLarge || signalled || process->exitCode() != 0) {
        co_return ProcessRun{ProcessRun::Outcome::failed, process->exitCode(), errorOutput.toStdString(), output,
                             signalled};
    }
    co_return ProcessRun{ProcessRun::Outcome::completed, 0, {}, output};
}

ProcessRun runBoundedProcessWaiting(QString program, QStringList arguments, std::chrono::milliseconds bound,
                                    ProcessOptions options) {
    SystemClock clock;
    // Blocks the caller but runs a local event loop meanwhile, which the process signals and wakes
    // depend on; other events can therefore be handled during the wait.
    return QCoro::waitFor(runBoundedProcess(clock, std::move(program), std::move(arguments), bound, options));
}

}  // namespace corvane
