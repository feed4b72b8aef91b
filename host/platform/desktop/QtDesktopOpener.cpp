#include "host/platform/desktop/QtDesktopOpener.h"

#include "host/platform/process/BoundedProcess.h"

#include <QtCore/QUrl>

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
    ProcessOptions options;
    // Still running after its answer time, it runs the application in its place: it goes on.
    options.keepRunningIn = &running_;
    auto opening = runBoundedProcess(clock_, program_, QStringList{target}, answerTime, options);
    const ProcessRun run = co_await std::move(opening);
    switch (run.outcome) {
        case ProcessRun::Outcome::completed:
        case ProcessRun::Outcome::timedOut: co_return Opened{};
        case ProcessRun::Outcome::notStarted:
            co_return std::unexpected("the desktop's opener could not be started: " + run.detail);
        case ProcessRun::Outcome::failed: break;
    }
    if (run.endedBySignal) co_return std::unexpected(std::string("the desktop's opener stopped unexpectedly"));
    co_return std::unexpected(failureOf(run.exitCode));
}

}  // namespace corvane
