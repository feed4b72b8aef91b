#include "host/discovery/ProjectFolder.h"

#include "host/discovery/ProviderText.h"
#include "host/platform/files/FileSystem.h"
#include "host/platform/process/ChildProcess.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>

namespace corvane::ProjectFolder {

QString expandingTilde(const std::string& path) {
    const QString text = QString::fromStdString(path);
    if (text == u"~") return QDir::homePath();
    if (text.startsWith(u"~/")) return QDir::homePath() + text.mid(1);
    return text;
}

std::string name(const QString& folder) { return QFileInfo(QDir::cleanPath(folder)).fileName().toStdString(); }

std::optional<QString> resolve(const std::optional<std::string>& projectDir, LogCategory log, const char* provider) {
    if (!projectDir) return std::nullopt;
    const QString folder = expandingTilde(*projectDir);
    if (!FileSystem::exists(folder)) {
        qCDebug(log, "%s projectDir does not exist: %s", provider, qUtf8Printable(folder));
        return std::nullopt;
    }
    return folder;
}

std::optional<std::string> runTool(const QString& tool, const QStringList& arguments, const QString& folder,
                                   std::chrono::milliseconds timeout, LogCategory log, Trim trim) {
    const ChildProcess run{QStringLiteral("/usr/bin/env"), QStringList{tool} + arguments, folder, timeout};
    auto output = run.run();
    if (!output) {
        if (output.error().kind == ChildProcessFailure::Kind::timedOut) {
            qCWarning(log, "%s %s stopped: %s", qUtf8Printable(tool), qUtf8Printable(arguments.mid(0, 2).join(u' ')),
                      output.error().description.c_str());
        }
        return std::nullopt;
    }
    if (!QByteArrayView(*output).isValidUtf8()) return std::nullopt;
    const std::string_view text(output->constData(), static_cast<std::size_t>(output->size()));
    return std::string(trim == Trim::endOnly ? ProviderText::trimmedEnd(text) : ProviderText::trimmed(text));
}

}  // namespace corvane::ProjectFolder
