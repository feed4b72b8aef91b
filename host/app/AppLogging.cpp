#include "host/app/AppLogging.h"

#include "host/platform/files/XdgLocations.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>

#include <sys/stat.h>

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

QString defaultPath() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!state.startsWith(QLatin1Char('/'))) state = XdgLocations::homeDirectory() + QStringLiteral("/.local/state");
    return state + QLatin1Char('/') + QLatin1String(XdgLocations::applicationFolderName) +
           QStringLiteral("/corvane-host.log");
}

bool install(const QString& path, bool verbose) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.path())) return false;
    ::chmod(QFile::encodeName(info.path()).constData(), 0700);
    if (info.size() > rotationSize) {
        QFile::remove(path + QStringLiteral(".1"));
        QFile::rename(path, path + QStringLiteral(".1"));
    }
    // The log holds what the user's deck and desktop are made of: it is the user's alone.
    const mode_t previous = ::umask(0077);
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "a");
    ::umask(previous);
    if (!file) return false;
    ::chmod(QFile::encodeName(path).constData(), 0600);
    {
        QMutexLocker lock(&logMutex);
        logFile = file;
        terminalVerbose = verbose;
    }
    qInstallMessageHandler(writeMessage);
    return true;
}

bool rulesNameTheHost(const QString& rules) { return rules.contains(QLatin1String("corvane")); }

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
