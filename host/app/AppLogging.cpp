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

#include <algorithm>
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
// The terminal's lines held while the host starts, and whether they are.
bool terminalHeld = false;
QList<QByteArray> heldLines;
// Texts whose lines the terminal hears of in the host's own words.
QList<QByteArray> keptFromTerminal;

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

// The host's warnings and errors, and the errors of Qt and of the libraries under it; with the
// user's rules for the host's categories, every line of those the rules enable. Rules for other
// categories (Qt's own, say) fill only the file.
bool shownOnTerminal(QtMsgType type, const char* category) {
    if (type == QtFatalMsg || type == QtCriticalMsg) return true;
    const bool ours = category && qstrncmp(category, "corvane.", 8) == 0;
    return ours && (terminalVerbose || type == QtWarningMsg);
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
        const QByteArray line = named ? '[' + QByteArray(category) + "] " + text : text;
        {
            QMutexLocker lock(&logMutex);
            if (type != QtFatalMsg &&
                std::ranges::any_of(keptFromTerminal, [&text](const QByteArray& kept) { return text.contains(kept); }))
                return;
            // A fatal line ends the process: it is shown at once.
            if (terminalHeld && type != QtFatalMsg) {
                if (!heldLines.contains(line)) heldLines.push_back(line);
                return;
            }
        }
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
    }
}

}  // namespace

QString defaultPath() { return XdgLocations::applicationStateDirectory() + QStringLiteral("/corvane-host.log"); }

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

bool rulesNameTheHost(const QString& rules) { return rules.contains(QLatin1String("corvane")); }

void keepFromTerminal(const QStringList& texts) {
    QMutexLocker lock(&logMutex);
    for (const QString& text : texts) keptFromTerminal.push_back(text.toUtf8());
}

void holdTerminal() {
    QMutexLocker lock(&logMutex);
    // Who asked for every line sees each as it comes.
    terminalHeld = !terminalVerbose;
}

int releaseTerminal(const QStringList& alreadyShown) {
    QList<QByteArray> lines;
    {
        QMutexLocker lock(&logMutex);
        terminalHeld = false;
        lines.swap(heldLines);
    }
    int shown = 0;
    for (const QByteArray& line : lines) {
        const QString text = QString::fromUtf8(line);
        const bool repeated = std::ranges::any_of(
            alreadyShown, [&text](const QString& told) { return !told.isEmpty() && text.contains(told); });
        if (repeated) continue;
        std::fprintf(stderr, "%s\n", line.constData());
        ++shown;
    }
    std::fflush(stderr);
    return shown;
}

}  // namespace AppLog

}  // namespace corvane
