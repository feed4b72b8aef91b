#pragma once

// The test side of the window probe (tests/host/helpers/WindowProbe.cpp): starts it as a
// program of its own on the test display, sends it requests and waits for its answers.

#include "tests/host/support/EventLoop.h"

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

namespace corvane::host_test {

class WindowProbe {
public:
    WindowProbe() {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { readLines(); });
    }
    ~WindowProbe() {
        if (process_.state() == QProcess::NotRunning) return;
        send("quit");
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(3000);
    }
    WindowProbe(const WindowProbe&) = delete;
    WindowProbe& operator=(const WindowProbe&) = delete;

    // Starts the probe (Qt's own arguments such as "-name" may be given) and waits until it
    // reads requests.
    bool start(const QStringList& arguments = {}) {
#ifdef CORVANE_WINDOW_PROBE
        process_.start(QStringLiteral(CORVANE_WINDOW_PROBE), arguments);
#endif
        return process_.waitForStarted(desktopWaitBoundMs) && answer("ready").has_value();
    }
    std::int64_t processId() const { return process_.processId(); }

    // A window filled with the colour at the given place; its X window id once painted.
    // Kinds: "normal", "dialog", "utility", "minimized".
    std::optional<std::uint32_t> window(const QByteArray& name, int width, int height, const QByteArray& colour, int x,
                                        int y, const QByteArray& kind = "normal") {
        send("window " + name + " " + QByteArray::number(width) + " " + QByteArray::number(height) + " " +
             colour.toPercentEncoding() + " " + QByteArray::number(x) + " " + QByteArray::number(y) + " " + kind);
        return windowId(name);
    }
    // A line edit window with the text; its X window id once it has the keyboard focus.
    std::optional<std::uint32_t> edit(const QByteArray& name, const QString& text) {
        send("edit " + name + " " + text.toUtf8().toPercentEncoding());
        return windowId(name);
    }
    bool select(const QByteArray& name, int start, int length) {
        send("select " + name + " " + QByteArray::number(start) + " " + QByteArray::number(length));
        return answer("selected").has_value();
    }
    bool holdPrimary(const QString& text) {
        send("primary " + text.toUtf8().toPercentEncoding());
        return answer("primary").has_value();
    }
    bool activate(const QByteArray& name) {
        send("activate " + name);
        return answer("activated").has_value();
    }
    // Holds the clipboard with the text and a private format.
    bool setClipboard(const QString& text) {
        send("clipboard-set " + text.toUtf8().toPercentEncoding());
        return answer("clipboard-set").has_value();
    }
    // The clipboard's text and private-format data as the probe reads them.
    std::optional<std::pair<QString, QByteArray>> clipboard() {
        send("clipboard-get");
        const auto words = answer("clipboard");
        if (!words) return std::nullopt;
        return std::pair{QString::fromUtf8(QByteArray::fromPercentEncoding(words->value(1))),
                         QByteArray::fromPercentEncoding(words->value(2))};
    }

private:
    void send(const QByteArray& line) {
        process_.write(line + '\n');
        process_.waitForBytesWritten(1000);
    }

    std::optional<std::uint32_t> windowId(const QByteArray& name) {
        const auto words = answer("window", name);
        if (!words) return std::nullopt;
        return words->value(2).toUInt();
    }

    // The words of the first answer that starts with the word (and the name, if given).
    std::optional<QList<QByteArray>> answer(const QByteArray& word, const QByteArray& name = {}) {
        std::optional<QList<QByteArray>> found;
        waitUntil(
            [&] {
                for (auto line = answers_.begin(); line != answers_.end(); ++line) {
                    if (line->value(0) != word || (!name.isEmpty() && line->value(1) != name)) continue;
                    found = *line;
                    answers_.erase(line);
                    return true;
                }
                return false;
            },
            desktopWaitBound);
        return found;
    }

    void readLines() {
        while (process_.canReadLine()) answers_.push_back(process_.readLine().chopped(1).split(' '));
    }

    QProcess process_;
    std::deque<QList<QByteArray>> answers_;
};

}  // namespace corvane::host_test
