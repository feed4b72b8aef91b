/*
 * Turns a projectDir setting into an existing folder and runs command-line tools in it.
 * GitProvider calls resolve and hasTool first, which warn about a missing folder or tool, then
 * runTool, which starts the process through runInFolder and gives its text only when the run
 * completed. The calling thread waits meanwhile, so the timeout is what bounds that wait.
 */
#include "host/discovery/ProjectFolder.h"

#include "host/discovery/ProviderText.h"
#include "host/platform/files/FileSystem.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QStandardPaths>

namespace corvane::ProjectFolder {

QString expandingTilde(const std::string& path) {
    const QString text = QString::fromStdString(path);
    if (text == u"~") return QDir::homePath();
    // Dropping one character keeps the slash, so "~/work" becomes the home path plus "/work". A
    // form such as "~name" stays as written.
    if (text.startsWith(u"~/")) return QDir::homePath() + text.mid(1);
    return text;
}

// Cleaning removes a trailing slash, after which fileName would be empty: "/work/app/" gives
// "app".
std::string name(const QString& folder) { return QFileInfo(QDir::cleanPath(folder)).fileName().toStdString(); }

std::optional<QString> resolve(const std::optional<std::string>& projectDir, LogCategory log, const char* provider) {
    if (!projectDir) return std::nullopt;
    const QString folder = expandingTilde(*projectDir);
    if (!FileSystem::exists(folder)) {
        qCWarning(log, "%s provider: its projectDir %s does not exist, so it lists nothing", provider,
                  qUtf8Printable(folder));
        return std::nullopt;
    }
    return folder;
}

bool hasTool(const QString& tool, LogCategory log, const char* provider) {
    if (!QStandardPaths::findExecutable(tool).isEmpty()) return true;
    qCWarning(log, "%s provider: the %s tool is not installed (not on the search path), so it lists nothing", provider,
              qUtf8Printable(tool));
    return false;
}

ProcessRun runInFolder(const QString& tool, const QStringList& arguments, const QString& folder,
                       std::chrono::milliseconds timeout) {
    ProcessOptions options;
    options.workingFolder = folder;
    options.collectOutput = true;
    // The process started is env, so a tool missing from the search path shows as env's exit
    // status 127, not as a failed start.
    return runBoundedProcessWaiting(QStringLiteral("/usr/bin/env"), QStringList{tool} + arguments, timeout, options);
}

std::string failureOf(const ProcessRun& run, std::chrono::milliseconds timeout) {
    switch (run.outcome) {
        case ProcessRun::Outcome::completed: return {};
        case ProcessRun::Outcome::notStarted: return run.detail;
        case ProcessRun::Outcome::timedOut:
            return "it did not finish within " + std::to_string(timeout.count()) + " ms";
        case ProcessRun::Outcome::failed: break;
    }
    if (run.endedBySignal) return "it ended by a signal";
    return "it ended with status " + std::to_string(run.exitCode);
}

std::optional<std::string> runTool(const QString& tool, const QStringList& arguments, const QString& folder,
                                   std::chrono::milliseconds timeout, LogCategory log, Trim trim) {
    const ProcessRun run = runInFolder(tool, arguments, folder, timeout);
    if (run.outcome != ProcessRun::Outcome::completed) {
        // Other failures return nothing without a log line. The message names the tool and at most
        // two arguments, as in "git status --porcelain stopped: ...".
        if (run.outcome == ProcessRun::Outcome::timedOut) {
            qCWarning(log, "%s %s stopped: %s", qUtf8Printable(tool), qUtf8Printable(arguments.mid(0, 2).join(u' ')),
                      failureOf(run, timeout).c_str());
        }
        return std::nullopt;
    }
    if (!QByteArrayView(run.output).isValidUtf8()) return std::nullopt;
    // Built from the length, the view keeps NUL bytes inside the output, which GitProvider's
    // commit fields depend on.
    const std::string_view text(run.output.constData(), static_cast<std::size_t>(run.output.size()));
    return std::string(trim == Trim::endOnly ? ProviderText::trimmedEnd(text) : ProviderText::trimmed(text));
}

}  // namespace corvane::ProjectFolder
