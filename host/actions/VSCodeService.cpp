/*
 * Lists VS Code's windows from the window manager and brings one of them to the front. A listing
 * filters and orders the windows, takes each project name from the title and pairs each window
 * with a stored one by frame to learn its folder. That folder decides how focusing works later:
 * with it the command-line tool is run, without it the titles are searched for the project name.
 * Both routes ask for the windows or the tool afresh, so nothing has to be listed before a window
 * is focused.
 */
#include "host/actions/VSCodeService.h"

#include "core/model/ConfigLimits.h"
#include "host/actions/VSCodeStoredWindows.h"
#include "host/platform/process/BoundedProcess.h"
#include "host/platform/windows/WindowLayer.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

#include <algorithm>
#include <array>

namespace corvane {

namespace {

constexpr std::string_view vscodeClass = "Code";
constexpr std::string_view applicationName = "Visual Studio Code";
// Window-title separators: VS Code writes " - " on Linux and " — " (em dash) elsewhere.
constexpr std::array<std::string_view, 2> separators = {" \u2014 ", " - "};

// A position of npos means nothing was found. The length is in bytes and covers the separator and
// the suffix together.
struct Found {
    std::size_t position = std::string_view::npos;
    std::size_t length = 0;
};

// The earliest occurrence of any separator followed by `suffix`.
Found findSeparated(std::string_view text, std::string_view suffix = {}) {
    Found found;
    for (const std::string_view separator : separators) {
        const std::string needle = std::string(separator) + std::string(suffix);
        const std::size_t at = text.find(needle);
        // npos is the largest value, so a separator that is missing never replaces one that was
        // found, and the earlier of two hits wins whatever the order of the array.
        if (at < found.position) found = {at, needle.size()};
    }
    return found;
}

// The comparison is exact, case included: a window of class "code" is not counted.
bool isVSCode(const DesktopWindow& window) { return window.className == vscodeClass; }

// VS Code's windows front to back: the window manager lists them bottom to top.
std::vector<DesktopWindow> frontToBack(std::vector<DesktopWindow> windows) {
    std::erase_if(windows, [](const DesktopWindow& window) { return !isVSCode(window); });
    std::ranges::reverse(windows);
    return windows;
}

constexpr std::string_view fallbackPrefix = "VS Code ";

}  // namespace

QStringList VSCodeService::defaultCLILocations() {
    return {QStringLiteral("/usr/bin/code"),
            QStringLiteral("/usr/local/bin/code"),
            QStringLiteral("/snap/bin/code"),
            QStringLiteral("/usr/share/code/bin/code"),
            QStringLiteral("/opt/visual-studio-code/bin/code"),
            QStringLiteral("/var/lib/flatpak/exports/bin/com.visualstudio.code"),
            QDir::homePath() + QStringLiteral("/.local/share/flatpak/exports/bin/com.visualstudio.code")};
}

VSCodeService::VSCodeService(WindowLayer& windows, Clock& clock, QStringList cliLocations, QString storagePath)
    : windows_(windows), clock_(clock), cliLocations_(std::move(cliLocations)), storagePath_(std::move(storagePath)) {}

// For "main.ts - myproject - Visual Studio Code" the first search hits at 19 and leaves "main.ts -
// myproject"; the second hits at 7 with length 3, so the result starts at 10: "myproject". Only
// the first separator splits, so "a - b - c" gives "b - c".
std::string VSCodeService::extractProjectName(std::string_view title) {
    // VS Code's own name ends the title; what comes before it is "<editor> - <project>".
    const Found appName = findSeparated(title, applicationName);
    if (appName.position != std::string_view::npos) title = title.substr(0, appName.position);
    const Found separator = findSeparated(title);
    // With no separator left, the whole remaining title is the name: "Welcome - Visual Studio
    // Code" gives "Welcome".
    if (separator.position == std::string_view::npos) return std::string(title);
    return std::string(title.substr(separator.position + separator.length));
}

QCoro::Task<std::vector<VSCodeWindow>> VSCodeService::getVSCodeWindows() {
    std::vector<DesktopWindow> listed = frontToBack(windows_.windows());
    // Drops windows of other types and small ones. Both sides must exceed 100, so a frame of 100
    // by 800 is left out.
    std::erase_if(listed, [](const DesktopWindow& window) {
        return window.type != WindowType::normal || window.frame.width <= 100 || window.frame.height <= 100;
    });
    if (listed.empty()) {
        qCInfo(lcVSCodeService, "No VS Code windows found");
        co_return std::vector<VSCodeWindow>{};
    }

    // Read anew for each listing, because matching uses the stored entries up.
    VSCodeStoredWindows stored =
        VSCodeStoredWindows::read(storagePath_.isEmpty() ? VSCodeStoredWindows::defaultPath() : storagePath_);
    std::vector<VSCodeWindow> windows;
    long named = 0;
    for (const DesktopWindow& window : listed) {
        // Counted from 1 among the windows that passed the filter, front to back, so a window's
        // index changes when the stacking order does.
        const auto index = static_cast<std::int64_t>(windows.size() + 1);
        const WindowFrame& frame = window.frame;
        std::string projectName = window.title.empty() ? std::string() : extractProjectName(window.title);
        // Matched even when the title already gave a name: the folder path comes from nowhere
        // else, and the entry has to be used up so that a later window with a similar frame cannot
        // claim it.
        const auto match = stored.takeMatch(frame.x, frame.y, frame.width, frame.height);
        if (projectName.empty() && match) projectName = match->projectName;
        // Last resort when neither the title nor a stored folder gives a name: the third window
        // becomes "VS Code 3".
        if (projectName.empty()) projectName = std::string(fallbackPrefix) + std::to_string(index);
        // This count only feeds the log line below.
        if (!projectName.starts_with(fallbackPrefix)) ++named;
        std::optional<std::string> folderPath;
        if (match) folderPath = match->folderPath;
        windows.push_back(VSCodeWindow{VSCodeWindow::runtimeID(index), projectName, projectName, index, folderPath});
    }
    qCInfo(lcVSCodeService, "Found %ld VS Code windows, %ld with project names", static_cast<long>(windows.size()),
           named);
    // Cutting the end of the list keeps the windows nearest the front.
    if (windows.size() > ConfigLimits::maxVSCodeWindows) {
        qCCritical(lcVSCodeService, "VS Code has %ld windows, limiting to %ld for iOS client.",
                   static_cast<long>(windows.size()), static_cast<long>(ConfigLimits::maxVSCodeWindows));
        windows.resize(ConfigLimits::maxVSCodeWindows);
    }
    co_return windows;
}

QCoro::Task<std::expected<void, VSCodeError>> VSCodeService::focusWindow(std::optional<std::string> folderPath,
                                                                         std::string projectName) {
    qCInfo(lcVSCodeService, "Focusing VS Code window: %s", projectName.c_str());
    // A known folder goes straight to the command-line tool, without checking that VS Code has a
    // window open. The project name then serves only the log.
    if (folderPath) {
        auto focusing = focusWindowViaCLI(*folderPath);
        co_return co_await std::move(focusing);
    }
    // Tells "no VS Code window at all" apart from "none with this name", which the search by name
    // reports itself.
    const auto listed = windows_.windows();
    if (std::ranges::none_of(listed, isVSCode)) {
        qCCritical(lcVSCodeService, "VS Code is not running");
        co_return std::unexpected(VSCodeError::notRunning());
    }
    co_return focusWindowByName(projectName);
}

std::optional<QString> VSCodeService::resolveVSCodeCLIPath() const {
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("code"));
    if (!onPath.isEmpty()) return onPath;
    // The order of the locations is their priority. A directory or a file without execute
    // permission is passed over, and the search goes on.
    for (const QString& location : cliLocations_) {
        const QFileInfo candidate(location);
        if (candidate.isFile() && candidate.isExecutable()) return location;
    }
    return std::nullopt;
}

QCoro::Task<std::expected<void, VSCodeError>> VSCodeService::focusWindowViaCLI(std::string folderPath) {
    qCInfo(lcVSCodeService, "Focusing VS Code via CLI: %s", folderPath.c_str());
    const auto cli = resolveVSCodeCLIPath();
    if (!cli) {
        qCCritical(lcVSCodeService,
                   "VS Code CLI not found. Install with 'Shell Command: Install \"code\" command in PATH'.");
        co_return std::unexpected(VSCodeError::appleScriptFailed("VS Code CLI not found"));
    }
    // The folder is the tool's argument; one that is not an absolute path could read as an
    // option of the tool.
    if (!folderPath.starts_with('/')) {
        qCCritical(lcVSCodeService, "Refusing VS Code folder that is not an absolute path: %s", folderPath.c_str());
        co_return std::unexpected(VSCodeError::appleScriptFailed("Not an absolute folder path: " + folderPath));
    }

    const QStringList arguments{QStringLiteral("--reuse-window"), QString::fromStdString(folderPath)};
    auto running = runBoundedProcess(clock_, *cli, arguments, cliTimeout);
    const ProcessRun run = co_await std::move(running);
    // Three outcomes return from within the switch. Only a failed run leaves it, to be reported
    // below with its exit code.
    switch (run.outcome) {
        case ProcessRun::Outcome::completed:
            qCInfo(lcVSCodeService, "Successfully focused VS Code via CLI");
            co_return std::expected<void, VSCodeError>{};
        case ProcessRun::Outcome::notStarted:
            qCCritical(lcVSCodeService, "Failed to run VS Code CLI: %s", run.detail.c_str());
            co_return std::unexpected(VSCodeError::appleScriptFailed(run.detail));
        case ProcessRun::Outcome::timedOut:
            qCCritical(lcVSCodeService, "VS Code CLI did not finish within %lld s",
                       static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(cliTimeout).count()));
            co_return std::unexpected(VSCodeError::appleScriptFailed("VS Code CLI did not finish in time"));
        case ProcessRun::Outcome::failed: break;
    }
    qCCritical(lcVSCodeService, "VS Code CLI failed with status %d", run.exitCode);
    co_return std::unexpected(VSCodeError::appleScriptFailed("CLI exit code: " + std::to_string(run.exitCode)));
}

// The first window, front to back, whose title names the project after a separator or ends
// with it.
std::expected<void, VSCodeError> VSCodeService::focusWindowByName(const std::string& projectName) {
    // Searches all windows of the class, including the small ones and the types that a listing
    // leaves out.
    for (const DesktopWindow& window : frontToBack(windows_.windows())) {
        // For "myproject", the first test accepts "main.ts - myproject - Visual Studio Code"
        // through " - myproject", and the second accepts a title that is just "myproject".
        const bool named = findSeparated(window.title, projectName).position != std::string_view::npos ||
                           window.title.ends_with(projectName);
        if (!named) continue;
        // The first window that fits decides: if it cannot be activated, the call fails without
        // trying those behind it.
        if (!windows_.activate(window.id)) {
            const std::string answer = "The window manager did not take the request";
            qCCritical(lcVSCodeService, "Failed to focus VS Code window '%s': %s", projectName.c_str(), answer.c_str());
            return std::unexpected(VSCodeError::appleScriptFailed(answer));
        }
        qCInfo(lcVSCodeService, "Successfully focused VS Code window: %s", projectName.c_str());
        return {};
    }
    qCCritical(lcVSCodeService, "VS Code window not found for project: %s", projectName.c_str());
    // The search goes by name and has no index to report. Listed windows count from 1, so 0 stands
    // for none of them.
    return std::unexpected(VSCodeError::windowNotFound(0));
}

}  // namespace corvane
