/*
 * Turns a system action into window manager requests or a run of the lock command, and reports
 * failure as a sentence. Window actions look up the active window at the moment of the call and
 * act on its id, keeping no state between calls. They finish without suspending; only locking the
 * screen waits, for a child process with a time limit. The window layer and the clock are held by
 * reference and must outlive this object and its running tasks.
 */
#include "host/platform/desktop/DesktopSystemActions.h"

#include "core/codec/EnumCoding.h"
#include "host/platform/process/BoundedProcess.h"
#include "host/platform/windows/WindowLayer.h"

#include <algorithm>

namespace corvane {

namespace {

const std::string noActiveWindow = "No window is active.";
const std::string windowManagerRefused = "The window manager did not accept the request.";

// As soon as either window has an application id, only the ids count, so a window with an id never
// matches one without. Class and instance decide only when both ids are empty, and then both must
// agree.
bool sameApplication(const DesktopWindow& a, const DesktopWindow& b) {
    if (!a.appId.empty() || !b.appId.empty()) return a.appId == b.appId;
    return a.className == b.className && a.classInstance == b.classInstance;
}

}  // namespace

DesktopSystemActions::DesktopSystemActions(WindowLayer& windows, Clock& clock, QStringList lockCommand)
    : windows_(windows), clock_(clock), lockCommand_(std::move(lockCommand)) {}

QCoro::Task<std::expected<void, std::string>> DesktopSystemActions::perform(SystemAction action) {
    switch (action) {
        case SystemAction::showDesktop:
            if (std::string unavailable = windows_.showingDesktopUnavailable(); !unavailable.empty())
                co_return std::unexpected(std::move(unavailable));
            // Requests the opposite of the present state, so performing the action twice brings
            // the windows back.
            if (windows_.setShowingDesktop(!windows_.showingDesktop())) co_return std::expected<void, std::string>{};
            co_return std::unexpected(windowManagerRefused);
        case SystemAction::minimizeWindow: co_return onActiveWindow(&WindowLayer::minimize);
        case SystemAction::maximizeWindow: co_return onActiveWindow(&WindowLayer::toggleMaximized);
        case SystemAction::closeWindow: co_return onActiveWindow(&WindowLayer::close);
        case SystemAction::nextWindow: co_return cycleWindows(true);
        case SystemAction::previousWindow: co_return cycleWindows(false);
        case SystemAction::lockScreen: co_return co_await lockScreen();
        case SystemAction::missionControl:
        case SystemAction::appExpose:
        case SystemAction::launchpad:
        case SystemAction::spotlight:
        case SystemAction::notificationCenter: break;
    }
    co_return std::unexpected(std::string(codec::rawText(action)) + " is not available on this desktop.");
}

// The operation is a WindowLayer member taking a window id, which lets minimize, maximize and
// close share the lookup and both failure messages. A false result is reported as a refusal.
std::expected<void, std::string> DesktopSystemActions::onActiveWindow(bool (WindowLayer::*operation)(std::uint32_t)) {
    const auto active = windows_.activeWindow();
    if (!active) return std::unexpected(noActiveWindow);
    if (!(windows_.*operation)(active->id)) return std::unexpected(windowManagerRefused);
    return {};
}

// Moves the focus to the next (or previous) window of the active window's application. The
// windows are taken in a fixed order (by id), not by stacking, so that repeated presses visit
// every window instead of swapping the two topmost.
std::expected<void, std::string> DesktopSystemActions::cycleWindows(bool forward) {
    const auto active = windows_.activeWindow();
    if (!active) return std::unexpected(noActiveWindow);
    std::vector<DesktopWindow> siblings;
    for (const DesktopWindow& window : windows_.windows())
        if (sameApplication(window, *active)) siblings.push_back(window);
    std::ranges::sort(siblings, {}, &DesktopWindow::id);
    const auto current = std::ranges::find(siblings, active->id, &DesktopWindow::id);
    // With no second window to go to, or the active one absent from the list, the focus stays put
    // and the action counts as done.
    if (siblings.size() < 2 || current == siblings.end()) return {};
    const auto index = static_cast<std::size_t>(current - siblings.begin());
    // Wraps at both ends. With three windows, forward from index 2 gives 3 % 3 = 0, and back from
    // index 0 gives (0 + 3 - 1) % 3 = 2. Adding the size first keeps the unsigned index from going
    // below zero.
    const std::size_t next = forward ? (index + 1) % siblings.size() : (index + siblings.size() - 1) % siblings.size();
    if (!windows_.activate(siblings[next].id)) return std::unexpected(windowManagerRefused);
    return {};
}

// The session manager locks the session through the screen locker of the desktop, and fails
// (loginctl with status 1) when the session has none or cannot be locked.
QCoro::Task<std::expected<void, std::string>> DesktopSystemActions::lockScreen() {
    const std::string notStarted = "The screen locker could not be started.";
    if (lockCommand_.isEmpty()) co_return std::unexpected(notStarted);
    // The first entry is the program and the rest are its arguments; the check above ensures there
    // is a first entry.
    const ProcessRun run = co_await runBoundedProcess(clock_, lockCommand_.front(), lockCommand_.mid(1), lockTimeout);
    switch (run.outcome) {
        case ProcessRun::Outcome::completed: co_return std::expected<void, std::string>{};
        case ProcessRun::Outcome::notStarted: co_return std::unexpected(notStarted);
        case ProcessRun::Outcome::timedOut: co_return std::unexpected(std::string("The screen locker did not answer."));
        case ProcessRun::Outcome::failed: break;
    }
    // Trimming comes first so that a leading blank line is not taken as the message. Of "No
    // session\nTry again" only "No session" is reported; with no output, the exit status stands
    // in.
    const QString said = QString::fromStdString(run.detail).trimmed();
    co_return std::unexpected("The screen could not be locked: " +
                              (said.isEmpty() ? "the locker ended with status " + std::to_string(run.exitCode)
                                              : said.section(QLatin1Char('\n'), 0, 0).toStdString()));
}

}  // namespace corvane
