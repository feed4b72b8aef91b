// A window with one line edit, run by the desktop tests as "another program" to type and
// paste into. It talks over its standard streams, one line per message:
//   out "ready"                 the line edit has the keyboard focus
//   out "text <percent-encoded>" the line edit's text, after every change
//   out "shortcut <percent-encoded>" a key pressed with Ctrl, Alt or Meta held, as Qt writes
//                               it ("Ctrl+Shift+K")
//   in  "clipboard-set <percent-encoded>"  owns the clipboard: that text and a private format;
//                                           answers "clipboard-set"
//   in  "clipboard-get"         answers "clipboard <text> <private format data>", percent-encoded
//   in  "clear"                 empties the line edit (a "text" line follows)
//   in  "quit"
// Its arguments: the window's title and the application id (the desktop file name a Wayland
// compositor lists it under), both optional.
#include "host/platform/x11/X11ServerTime.h"

#include <QtCore/QMimeData>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QKeyEvent>
#include <QtGui/QKeySequence>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <unistd.h>
#include <cstdio>

namespace {

const QString privateFormat = QStringLiteral("application/x-corvane-probe");

void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void handle(const QByteArray& line, QLineEdit& edit) {
    const QList<QByteArray> words = line.split(' ');
    const QByteArray command = words.value(0);
    const QByteArray argument = words.value(1);
    // Commands come without an input event whose time would stamp the clipboard claim or
    // request, as a user's copy or paste would: with an older time the X server or the owner
    // refuses them, as it should.
    if (command.startsWith("clipboard"))
        if (const auto serverTime = corvane::X11ServerTime::forApplication()) serverTime->catchUp();
    if (command == "clipboard-set") {
        auto* data = new QMimeData;
        data->setText(QString::fromUtf8(QByteArray::fromPercentEncoding(argument)));
        data->setData(privateFormat, "probe-data");
        QGuiApplication::clipboard()->setMimeData(data);
        say("clipboard-set");
    } else if (command == "clipboard-get") {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        const QByteArray text = data ? data->text().toUtf8() : QByteArray();
        const QByteArray format = data ? data->data(privateFormat) : QByteArray();
        say("clipboard " + text.toPercentEncoding() + " " + format.toPercentEncoding());
    } else if (command == "clear") {
        edit.clear();
    } else if (command == "quit") {
        QCoreApplication::quit();
    }
}

// Reports shortcuts pressed in the line edit.
class ShortcutReporter final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers held = key->modifiers() & ~Qt::KeypadModifier;
        if (held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            const QString combination = QKeySequence(key->keyCombination()).toString(QKeySequence::PortableText);
            say("shortcut " + combination.toUtf8().toPercentEncoding());
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvane-line-edit-probe"));
    const QStringList arguments = QApplication::arguments();
    QGuiApplication::setDesktopFileName(arguments.value(2, QStringLiteral("corvane-line-edit-probe")));

    QLineEdit edit;
    edit.setWindowTitle(arguments.value(1, QStringLiteral("Corvane line edit probe")));
    ShortcutReporter shortcuts;
    edit.installEventFilter(&shortcuts);
    edit.setMinimumWidth(600);
    QObject::connect(&edit, &QLineEdit::textChanged,
                     [](const QString& text) { say("text " + text.toUtf8().toPercentEncoding()); });
    edit.show();
    edit.raise();
    edit.activateWindow();

    QTimer focusCheck;
    focusCheck.setInterval(20);
    QObject::connect(&focusCheck, &QTimer::timeout, [&] {
        if (!edit.isActiveWindow() || !edit.hasFocus()) {
            edit.activateWindow();
            return;
        }
        focusCheck.stop();
        say("ready");
    });
    focusCheck.start();

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            handle(line, edit);
        }
    });
    return application.exec();
}
