#include "host/platform/desktop/QtDesktopOpener.h"

#include "host/platform/base/QueuedWake.h"
#include "host/platform/process/ProcessStart.h"
#include "host/platform/time/Clock.h"

#include <QtCore/QProcess>
#include <QtCore/QUrl>

#include <memory>

namespace corvane {

namespace {

// What xdg-open's exit statuses mean.
std::string failureOf(int status) {
    switch (status) {
        case 1: return "the opener did not understand the request";
        case 2: return "it does not exist";
        case 3: return "no application to open it with was found";
        case 4: return "the application that opens it failed";
        default: return "the opener ended with status " + std::to_string(status);
    }
}

}  // namespace

QtDesktopOpener::QtDesktopOpener(Clock& clock, QString program) : clock_(clock), program_(std::move(program)) {}

QCoro::Task<DesktopOpener::Opened> QtDesktopOpener::openPath(std::string path) {
    // As a file address: a path cannot be taken for one of the opener's options then.
    return open(QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded));
}

QCoro::Task<DesktopOpener::Opened> QtDesktopOpener::openURL(std::string url) {
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (!address.isValid() || address.scheme().isEmpty())
        co_return std::unexpected("\"" + url + "\" is not a web address");
    co_return co_await open(address.toString(QUrl::FullyEncoded));
}

QCoro::Task<DesktopOpener::Opened> QtDesktopOpener::open(QString target) {
    auto opener = std::make_unique<QProcess>();
    opener->setProgram(program_);
    opener->setArguments({target});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->start();
    if (!co_await processStarted(*opener))
        co_return std::unexpected("the desktop's opener could not be started: " + opener->errorString().toStdString());

    const auto answered = QueuedWake::make();
    QObject::connect(opener.get(), &QProcess::finished, opener.get(), [answered] { answered->wake(); });
    const std::unique_ptr<ScheduledCall> deadline = clock_.schedule(answerTime, [answered] { answered->wake(); });
    QueuedWake::Awaiter woken{answered};
    co_await woken;
    if (opener->state() != QProcess::NotRunning) {
        // It runs the application in its place: it goes on, and is deleted once it ends.
        QProcess* running = opener.release();
        running->setParent(&running_);
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
        co_return Opened{};
    }
    if (opener->exitStatus() != QProcess::NormalExit)
        co_return std::unexpected(std::string("the desktop's opener stopped unexpectedly"));
    if (opener->exitCode() != 0) co_return std::unexpected(failureOf(opener->exitCode()));
    co_return Opened{};
}

}  // namespace corvane
