#include "host/platform/process/BoundedProcess.h"

#include "host/platform/process/ProcessStart.h"
#include "host/platform/time/Clock.h"

#include <qcoro/qcorosignal.h>
#include <QtCore/QProcess>

#include <unistd.h>
#include <csignal>
#include <memory>

namespace corvane {

QCoro::Task<ProcessRun> runBoundedProcess(Clock& clock, QString program, QStringList arguments,
                                          std::chrono::milliseconds bound) {
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // Its own process group, so that ending the run also ends what the program started.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });

    QByteArray errorOutput;
    const auto drain = [&] {
        const QByteArray chunk = process->readAllStandardError();
        if (errorOutput.size() < keptErrorOutput) errorOutput += chunk.left(keptErrorOutput - errorOutput.size());
    };
    QObject::connect(process.get(), &QProcess::readyReadStandardError, process.get(), drain);

    process->start();
    if (!co_await processStarted(*process))
        co_return ProcessRun{ProcessRun::Outcome::notStarted, -1, process->errorString().toStdString()};

    bool timedOut = false;
    const qint64 pid = process->processId();
    const auto deadline = clock.schedule(bound, [&timedOut, pid] {
        timedOut = true;
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    });
    if (process->state() != QProcess::NotRunning) co_await qCoro(process.get(), &QProcess::finished);
    drain();

    if (timedOut) co_return ProcessRun{ProcessRun::Outcome::timedOut, -1, errorOutput.toStdString()};
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
        co_return ProcessRun{ProcessRun::Outcome::failed, process->exitCode(), errorOutput.toStdString()};
    co_return ProcessRun{ProcessRun::Outcome::completed, 0, {}};
}

}  // namespace corvane
