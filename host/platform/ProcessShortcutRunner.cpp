/*
 * Runs the configured tool with "run" and a shortcut name, and reports how that ended. Each run
 * owns its process and moves through start, a deadline, the wait for the end and the sorting of
 * the outcome. Error output is gathered along the way and returned with a timeout or a failure,
 * but not with a success.
 */
#include "host/platform/ProcessShortcutRunner.h"

#include "host/platform/Clock.h"
#include "host/platform/ProcessStart.h"

#include <qcoro/qcorosignal.h>
#include <QtCore/QProcess>
#include <QtCore/QSettings>

#include <unistd.h>
#include <csignal>
#include <memory>

namespace corvane {

ProcessShortcutRunner::ProcessShortcutRunner(Clock& clock, QString tool, std::chrono::milliseconds bound)
    : clock_(clock), tool_(std::move(tool)), bound_(bound) {}

QString ProcessShortcutRunner::toolFromSettings(const QSettings& settings) {
    const QString tool = settings.value(QLatin1String(toolSettingKey)).toString();
    return tool.isEmpty() ? QString::fromLatin1(defaultTool) : tool;
}

QCoro::Task<ShortcutRun> ProcessShortcutRunner::run(std::string name) {
    auto process = std::make_unique<QProcess>();
    process->setProgram(tool_);
    process->setArguments({QStringLiteral("run"), QString::fromStdString(name)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // Its own process group, so that ending the run also ends what the tool started.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });

    QByteArray errorOutput;
    // Reads everything available even once the kept amount is reached, so that a talkative tool
    // never blocks on a full pipe. Only the first `keptErrorOutput` bytes are stored.
    const auto drain = [&] {
        const QByteArray chunk = process->readAllStandardError();
        if (errorOutput.size() < keptErrorOutput) errorOutput += chunk.left(keptErrorOutput - errorOutput.size());
    };
    QObject::connect(process.get(), &QProcess::readyReadStandardError, process.get(), drain);

    process->start();
    if (!co_await processStarted(*process))
        co_return ShortcutRun{ShortcutRun::Outcome::notStarted, -1, process->errorString().toStdString()};

    bool timedOut = false;
    const qint64 pid = process->processId();
    // The negative pid addresses the whole process group, which the child leads since its setpgid
    // call before the tool was loaded.
    const auto deadline = clock_.schedule(bound_, [&timedOut, pid] {
        timedOut = true;
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    });
    // A short run may be over already; its finished signal would not come again, and waiting for
    // it would never end.
    if (process->state() != QProcess::NotRunning) co_await qCoro(process.get(), &QProcess::finished);
    drain();

    // Tested first, because a run killed at the deadline also counts as a crash exit and would
    // otherwise be reported as failed.
    if (timedOut) co_return ShortcutRun{ShortcutRun::Outcome::timedOut, -1, errorOutput.toStdString()};
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
        co_return ShortcutRun{ShortcutRun::Outcome::failed, process->exitCode(), errorOutput.toStdString()};
    co_return ShortcutRun{ShortcutRun::Outcome::completed, 0, {}};
}

}  // namespace corvane
