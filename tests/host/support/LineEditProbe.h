#pragma once

// The test side of the line edit probe (tests/host/helpers/LineEditProbe.cpp): starts it as a
// separate program on the test display and follows what it reports.

#include "tests/host/support/EventLoop.h"
#include "tests/host/support/ProbeProcess.h"

#include <QtCore/QString>

#include <chrono>
#include <optional>

namespace corvane::host_test {

class LineEditProbe {
public:
    LineEditProbe() : process_([this](const QList<QByteArray>& words) { take(words); }) {}

    // Starts the probe and waits until its line edit has the keyboard focus.
    bool start() {
#ifdef CORVANE_LINE_EDIT_PROBE
        return process_.start(QStringLiteral(CORVANE_LINE_EDIT_PROBE), {}) &&
               waitUntil([this] { return ready_; }, std::chrono::seconds{15});
#else
        return false;
#endif
    }

    void send(const QByteArray& line) { process_.send(line); }

    // The line edit's text as last reported.
    const QString& text() const { return text_; }
    bool waitForText(const QString& expected, std::chrono::milliseconds timeout = std::chrono::seconds{10}) {
        return waitUntil([&] { return text_ == expected; }, timeout);
    }
    void clear() {
        send("clear");
        waitForText(QString(), std::chrono::seconds{5});
    }

    // Makes the probe own the clipboard with the text and a private format.
    bool setClipboard(const QString& text) {
        clipboardSet_ = false;
        send("clipboard-set " + text.toUtf8().toPercentEncoding());
        return waitUntil([this] { return clipboardSet_; });
    }
    // The clipboard's text and private-format data as the probe reads them.
    std::optional<std::pair<QString, QByteArray>> clipboard() {
        clipboard_.reset();
        send("clipboard-get");
        if (!waitUntil([this] { return clipboard_.has_value(); })) return std::nullopt;
        return clipboard_;
    }

private:
    void take(const QList<QByteArray>& words) {
        const QByteArray& word = words.front();
        if (word == "ready") ready_ = true;
        if (word == "text") text_ = QString::fromUtf8(QByteArray::fromPercentEncoding(words.value(1)));
        if (word == "clipboard-set") clipboardSet_ = true;
        if (word == "clipboard")
            clipboard_.emplace(QString::fromUtf8(QByteArray::fromPercentEncoding(words.value(1))),
                               QByteArray::fromPercentEncoding(words.value(2)));
    }

    bool ready_ = false;
    bool clipboardSet_ = false;
    QString text_;
    std::optional<std::pair<QString, QByteArray>> clipboard_;
    // Last, so that it quits the probe while what it reports can still be taken.
    ProbeProcess process_;
};

}  // namespace corvane::host_test
