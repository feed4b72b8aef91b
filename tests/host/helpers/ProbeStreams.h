#pragma once

// What the probe programs share: one message a line over their standard streams, arguments
// percent-encoded, and the clipboard requests "clipboard-set <text>" (holds the clipboard
// with the text and a private format; answers "clipboard-set") and "clipboard-get" (answers
// "clipboard <text> <private format data>").

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QList>
#include <QtCore/QMimeData>
#include <QtCore/QSocketNotifier>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace probe {

inline void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Calls `handle` with the words of every line read from standard input; the application
// quits when the input ends.
template <class Handle>
void readRequests(QCoreApplication& application, Handle handle) {
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &application);
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(input, &QSocketNotifier::activated, input, [input, pending, handle] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input->setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending->append(buffer, got);
        for (qsizetype end; (end = pending->indexOf('\n')) >= 0;) {
            const QByteArray line = pending->left(end);
            pending->remove(0, end + 1);
            handle(line.split(' '));
        }
    });
}

// Answers the clipboard requests; false for any other request.
inline bool handleClipboardRequest(const QList<QByteArray>& words) {
    static const QString privateFormat = QStringLiteral("application/x-corvane-probe");
    const QByteArray command = words.value(0);
    if (command == "clipboard-set") {
        auto* data = new QMimeData;
        data->setText(QString::fromUtf8(QByteArray::fromPercentEncoding(words.value(1))));
        data->setData(privateFormat, "probe-data");
        QGuiApplication::clipboard()->setMimeData(data);
        say("clipboard-set");
        return true;
    }
    if (command == "clipboard-get") {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        const QByteArray text = data ? data->text().toUtf8() : QByteArray();
        const QByteArray format = data ? data->data(privateFormat) : QByteArray();
        say("clipboard " + text.toPercentEncoding() + " " + format.toPercentEncoding());
        return true;
    }
    return false;
}

}  // namespace probe
