/*
 * Diverts Qt's log messages into a list that tests can search. The list, its mutex and the
 * previous handler are globals, because Qt's message handler is a plain function with no object to
 * reach; so only one capture may exist at a time.
 */
#include "tests/host/support/LogCapture.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>

namespace corvane::host_test {

namespace {

QMutex captureMutex;
std::vector<LogCapture::Line> capturedLines;
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    QString category = QString::fromUtf8(context.category ? context.category : "");
    // 8 is the length of "corvane.", so "corvane.net" is kept as "net".
    if (category.startsWith(QLatin1String("corvane."))) category = category.mid(8);
    QMutexLocker lock(&captureMutex);
    capturedLines.push_back({type, category, message});
}

}  // namespace

LogCapture::LogCapture() {
    clear();
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*=true"));
    previousHandler = qInstallMessageHandler(captureMessage);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(previousHandler);
    QLoggingCategory::setFilterRules(QString());
}

std::vector<LogCapture::Line> LogCapture::lines() const {
    QMutexLocker lock(&captureMutex);
    return capturedLines;
}

std::vector<QString> LogCapture::messages(const QString& category) const {
    std::vector<QString> result;
    // lines() returns a copy made under the lock, so the loop runs without holding it.
    for (const auto& line : lines()) {
        if (line.category == category) result.push_back(line.message);
    }
    return result;
}

bool LogCapture::contains(const QString& text) const {
    for (const auto& line : lines()) {
        if (line.message.contains(text)) return true;
    }
    return false;
}

void LogCapture::clear() {
    QMutexLocker lock(&captureMutex);
    capturedLines.clear();
}

}  // namespace corvane::host_test
