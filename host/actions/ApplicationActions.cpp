/*
 * Launches applications and opens folders by handing each request to a platform collaborator and
 * turning its result into an ActionOutcome. Both coroutines take their strings by value, so the
 * text is still there for the log and the error after the wait.
 */
#include "host/actions/ApplicationActions.h"

#include "host/actions/TextInjectionLog.h"
#include "host/platform/applications/ApplicationLauncher.h"
#include "host/platform/desktop/DesktopOpener.h"

#include <QtCore/QFileInfo>

namespace corvane {

QCoro::Task<ActionOutcome> ApplicationActions::executeLaunchApp(std::string bundleId) {
    qCInfo(lcTextInjection, "Launching app: %s", bundleId.c_str());
    const auto launched = co_await launcher_.launch(bundleId);
    if (launched) {
        qCInfo(lcTextInjection, "Successfully launched/activated: %s", bundleId.c_str());
        co_return ActionOutcome{};
    }
    // Only this kind names the application in the error; other failures carry the launcher's own
    // description.
    if (launched.error().kind == LaunchFailure::Kind::notFound) {
        qCCritical(lcTextInjection, "App not found: %s", bundleId.c_str());
        co_return std::unexpected(InjectionError::appNotFound(bundleId));
    }
    qCCritical(lcTextInjection, "Failed to launch app: %s", launched.error().description.c_str());
    co_return std::unexpected(InjectionError::launchFailed(launched.error().description));
}

QCoro::Task<ActionOutcome> ApplicationActions::openFolder(std::string path) {
    qCInfo(lcTextInjection, "Opening folder: %s", path.c_str());
    // Checked before the opener is asked, so a missing path gives appNotFound with that path and a
    // failed opening gives launchFailed. QFileInfo::exists follows symbolic links, so a link with
    // a missing target counts as absent.
    if (path.empty() || !QFileInfo::exists(QString::fromStdString(path))) {
        qCCritical(lcTextInjection, "Folder not found: %s", path.c_str());
        co_return std::unexpected(InjectionError::appNotFound(path));
    }
    const DesktopOpener::Opened opened = co_await opener_.openPath(path);
    if (!opened) {
        qCCritical(lcTextInjection, "Failed to open folder: %s", opened.error().c_str());
        co_return std::unexpected(InjectionError::launchFailed(opened.error()));
    }
    qCInfo(lcTextInjection, "Successfully opened folder: %s", path.c_str());
    co_return ActionOutcome{};
}

}  // namespace corvane
