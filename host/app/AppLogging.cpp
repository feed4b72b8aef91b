#include "host/app/AppLogging.h"

#include "host/platform/files/FileSystem.h"
#include "host/platform/files/PrivateFolder.h"
#include "host/platform/files/XdgLocations.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace corvane {

Q_LOGGING_CATEGORY(lcApp, "corvane.App")

namespace AppLog {

namespace {

// A log above this size is kept as "<path>.1" and a new one begun.
constexpr qint64 rotationSize = 4 * 1024 * 1024;

QMutex logMutex;
std::FILE* logFile = nullptr;
bool terminalVerbose = false;

char levelLetter(QtMsgType type) {
    switch (type) {
        case QtDebugMsg: return 'D';
        case QtInfoMsg: return 'I';
        case QtWarningMsg: return 'W';
        case QtCriticalMsg: return 'E';
        case QtFatalMsg: return 'F';
    }
    return '?';
}

// The host's warnings and errors, and the errors of Qt and of the libraries under it.
bool shownOnTerminal(QtMsgType type, const char* category) {
    if (terminalVerbose || type == QtFatalMsg || type == QtCriticalMsg) return true;
    const bool ours = category && qstrncmp(category, "corvane.", 8) == 0;
    return ours && type == QtWarningMsg;
}

void writeMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QByteArray text = message.toUtf8();
    const char* category = context.category ? context.category : "default";
    {
        QMutexLocker lock(&logMutex);
        if (logFile) {
            const QByteArray stamp = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8();
            std::fprintf(logFile, "%s %c %s: %s\n", stamp.constData(), levelLetter(type), category, text.constData());
            std::fflush(logFile);
        }
    }
    if (shownOnTerminal(type, context.category)) {
        const bool named = context.category && qstrcmp(context.category, "default") != 0;
        if (named) std::fprintf(stderr, "[%s] %s\n", category, text.constData());
        else std::fprintf(stderr, "%s\n", text.constData());
        std::fflush(stderr);
    }
}

}  // namespace

QString defaultPath() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!state.startsWith(QLatin1Char('/'))) state = XdgLocations::homeDirectory() + QStringLiteral("/.local/state");
    return state + QLatin1Char('/') + QLatin1String(XdgLocations::applicationFolderName) +
           QStringLiteral("/corvane-host.log");
}

std::expected<FileDescriptor, FileError> openFile(const QString& path) {
    // The log's folder is the host's top folder in the state folder, which the user may have
    // made a link; the log in it is the host's own.
    const QFileInfo info(path);
    auto folder = PrivateFolder::open(info.path());
    if (!folder) return std::unexpected(folder.error());
    (void)FileSystem::makePrivate(info.path());
    const QString name = info.fileName();
    if (auto standing = folder->statusOf(name);
        standing && S_ISREG(standing->st_mode) && standing->st_size > rotationSize) {
        (void)folder->rename(name, name + QStringLiteral(".1"));
    }
    return folder->openToAppend(name);
}

bool install(const QString& path, bool verbose) {
    auto opened = openFile(path);
    if (!opened) {
        qCWarning(lcApp, "%s", opened.error().describe().c_str());
        return false;
    }
    // The stream takes a descriptor of its own; the one opened closes here.
    const int copy = ::dup(opened->get());
    std::FILE* file = copy >= 0 ? ::fdopen(copy, "a") : nullptr;
    if (!file) {
        if (copy >= 0) ::close(copy);
        return false;
    }
    {
        QMutexLocker lock(&logMutex);
        logFile = file;
        terminalVerbose = verbose;
    }
    qInstallMessageHandler(writeMessage);
    return true;
}

}  // namespace AppLog

}  // namespace corvane
