#pragma once

// The test side of the line edit probe (tests/host/helpers/LineEditProbe.cpp): starts it as a
// separate program on the test display and follows what it reports.

#include "tests/host/support/EventLoop.h"

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <optional>

namespace corvane::host_test {

class LineEditProbe {
public:
    LineEditProbe() {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { readLines(); });
    }
    ~LineEditProbe() {
        if (process_.state() == QProcess::NotRunning) return;
        send("quit");
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(3000);
    }
    LineEditProbe(const LineEditProbe&) = delete;
    LineEditProbe& operator=(const LineEditProbe&) = delete;

    // Starts the probe and waits until its line edit has the keyboard focus; on a Wayland
    // compositor when `waylandDisplay` names one, with the window title and application id
    // given.
    bool start(const QString& waylandDisplay = {}, const QStringList& titleAndAppId = {}) {
        if (!waylandDisplay.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay);
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
            environment.remove(QStringLiteral("DISPLAY"));
            process_.setProcessEnvironment(environment);
        }
#ifdef CORVANE_LINE_EDIT_PROBE
        process_.start(QStringLiteral(CORVANE_LINE_EDIT_PROBE), titleAndAppId);
#endif
        return process_.waitForStarted(desktopWaitBoundMs) && waitUntil([this] { return ready_; }, desktopWaitBound);
    }

    void send(const QByteArray& line) {
        process_.write(line + '\n');
        process_.waitForBytesWritten(1000);
    }

    // The line edit's text as last reported.
    const QString& text() const { return text_; }
    bool waitForText(const QString& expected, std::chrono::milliseconds timeout = desktopWaitBound) {
        return waitUntil([&] { return text_ == expected; }, timeout);
    }
    // The shortcuts reported so far, as Qt writes them ("Ctrl+Shift+K").
    const QStringList& shortcuts() const { return shortcuts_; }
    bool waitForShortcuts(qsizetype count, std::chrono::milliseconds timeout = desktopWaitBound) {
        return waitUntil([&] { return shortcuts_.size() >= count; }, timeout);
    }
    void clear() {
        send("clear");
        waitForText(QString());
    }

    // Makes the probe own the clipboard with the text and a private format.
    bool setClipboard(const QString& text) {
        clipboardSet_ = false;
        send("clipboard-set " + text.toUtf8().toPercentEncoding());
        return waitUntil([this] { return clipboardSet_; }, desktopWaitBound);
    }
    // The clipboard's text and private-format data as the probe reads them.
    std::optional<std::pair<QString, QByteArray>> clipboard() {
        clipboard_.reset();
        send("clipboard-get");
        if (!waitUntil([this] { return clipboard_.has_value(); }, desktopWaitBound)) return std::nullopt;
        return clipboard_;
    }

private:
    void readLines() {
        while (process_.canReadLine()) {
            const QByteArray line = process_.readLine().chopped(1);
            // Arguments are percent-encoded, so blanks only separate words.
            const QList<QByteArray> words = line.split(' ');
            const QByteArray& word = words.front();
            if (word == "ready") ready_ = true;
            if (word == "text") text_ = QString::fromUtf8(QByteArray::fromPercentEncoding(words.value(1)));
            if (word == "clipboard-set") clipboardSet_ = true;
            if (word == "shortcut")
                shortcuts_.append(QString::fromUtf8(QByteArray::fromPercentEncoding(words.value(1))));
            if (word == "clipboard")
                clipboard_.emplace(QString::fromUtf8(QByteArray::fromPercentEncoding(words.value(1))),
                                   QByteArray::fromPercentEncoding(words.value(2)));
        }
    }

    QProcess process_;
    bool ready_ = false;
    bool clipboardSet_ = false;
    QString text_;
    QStringList shortcuts_;
    std::optional<std::pair<QString, QByteArray>> clipboard_;
};

}  // namespace corvane::host_test
