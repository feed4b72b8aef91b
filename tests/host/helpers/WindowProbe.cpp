// Windows of a program of its own, run by the capture tests as the front application (or
// another one): plain coloured windows of given sizes and types, line edits whose text can
// be selected, and the selection and clipboard on demand. It talks over its standard
// streams, one line per message, arguments percent-encoded:
//   in  "window <name> <width> <height> <#rrggbb> <x> <y> <kind>"  kind: normal, dialog,
//       utility or minimized; answers "window <name> <id>" once the window's pixels are on the
//       X server (a minimized one: once the window manager has it minimized)
//   in  "edit <name> <text>"        a line edit window; answers "window <name> <id>" once it
//                                   has the keyboard focus
//   in  "select <name> <start> <length>"  selects part of the edit's text and, as selecting
//                                   with the mouse does, makes it the PRIMARY selection;
//                                   answers "selected"
//   in  "primary <text>"            holds the PRIMARY selection with the text; "primary"
//   in  "activate <name>"           raises the window and gives it the focus; "activated"
//   in  "clipboard-set <text>"      holds the clipboard: the text and a private format;
//                                   "clipboard-set"
//   in  "clipboard-get"             "clipboard <text> <private format data>"
//   in  "quit"
#include "host/platform/x11/X11Requests.h"

#include <xcb/xcb.h>
#include <QtCore/QMimeData>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QWidget>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace {

const QString privateFormat = QStringLiteral("application/x-corvane-probe");

void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString decoded(const QByteArray& word) { return QString::fromUtf8(QByteArray::fromPercentEncoding(word)); }

xcb_connection_t* x11() { return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection(); }

void sayWindow(const QByteArray& name, WId id) { say("window " + name + " " + QByteArray::number(id)); }

// Whether the window manager has the window minimized: it lists it hidden.
bool shownHidden(WId window) {
    using namespace corvane;
    xcb_connection_t* xcb = x11();
    const X11Requests::Reply<xcb_get_property_reply_t> state(
        xcb_get_property_reply(xcb,
                               xcb_get_property(xcb, 0, static_cast<xcb_window_t>(window),
                                                X11Requests::internAtom(xcb, "_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
                               nullptr));
    if (!state) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(state.get()));
    const int count = xcb_get_property_value_length(state.get()) / static_cast<int>(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, X11Requests::internAtom(xcb, "_NET_WM_STATE_HIDDEN")) != atoms + count;
}

// A window filled with one colour that reports itself once painted.
class ColourWindow : public QWidget {
public:
    ColourWindow(QByteArray name, QColor colour, Qt::WindowFlags flags)
        : QWidget(nullptr, flags), name_(std::move(name)), colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), colour_);
        if (reported_) return;
        reported_ = true;
        // Once the painted pixels, which Qt puts on the window after this, have reached the X
        // server.
        QTimer::singleShot(0, this, [this] {
            corvane::X11Requests::roundTrip(x11());
            sayWindow(name_, winId());
        });
    }

private:
    QByteArray name_;
    QColor colour_;
    bool reported_ = false;
};

class Probe {
public:
    void handle(const QList<QByteArray>& words) {
        const QByteArray& command = words.value(0);
        if (command == "window") {
            addWindow(words);
        } else if (command == "edit") {
            addEdit(words.value(1), decoded(words.value(2)));
        } else if (command == "select") {
            auto* edit = edits_.at(words.value(1));
            edit->setSelection(words.value(2).toInt(), words.value(3).toInt());
            QGuiApplication::clipboard()->setText(edit->selectedText(), QClipboard::Selection);
            say("selected");
        } else if (command == "primary") {
            QGuiApplication::clipboard()->setText(decoded(words.value(1)), QClipboard::Selection);
            say("primary");
        } else if (command == "activate") {
            QWidget* window = windows_.at(words.value(1)).get();
            window->raise();
            window->activateWindow();
            say("activated");
        } else if (command == "clipboard-set") {
            auto* data = new QMimeData;
            data->setText(decoded(words.value(1)));
            data->setData(privateFormat, "probe-data");
            QGuiApplication::clipboard()->setMimeData(data);
            say("clipboard-set");
        } else if (command == "clipboard-get") {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            const QByteArray text = data ? data->text().toUtf8() : QByteArray();
            const QByteArray format = data ? data->data(privateFormat) : QByteArray();
            say("clipboard " + text.toPercentEncoding() + " " + format.toPercentEncoding());
        } else if (command == "quit") {
            QCoreApplication::quit();
        }
    }

private:
    void addWindow(const QList<QByteArray>& words) {
        const QByteArray& name = words.value(1);
        const QByteArray& kind = words.value(7);
        Qt::WindowFlags flags = Qt::Window;
        if (kind == "dialog") flags = Qt::Dialog;
        if (kind == "utility") flags = Qt::Tool;
        auto window = std::make_unique<ColourWindow>(name, QColor(decoded(words.value(4))), flags);
        window->setWindowTitle(QString::fromUtf8(name));
        window->setFixedSize(words.value(2).toInt(), words.value(3).toInt());
        window->move(words.value(5).toInt(), words.value(6).toInt());
        if (kind == "minimized") {
            window->showMinimized();
            // A minimized window is not painted on screen; it is there once the window manager
            // has it minimized.
            auto* hiddenCheck = new QTimer(window.get());
            hiddenCheck->setInterval(20);
            QObject::connect(hiddenCheck, &QTimer::timeout, window.get(), [hiddenCheck, name, id = window->winId()] {
                if (!shownHidden(id)) return;
                hiddenCheck->stop();
                sayWindow(name, id);
            });
            hiddenCheck->start();
        } else {
            window->show();
        }
        windows_[name] = std::move(window);
    }

    void addEdit(const QByteArray& name, const QString& text) {
        auto edit = std::make_unique<QLineEdit>(text);
        edit->setWindowTitle(QString::fromUtf8(name));
        edit->setMinimumWidth(400);
        edit->show();
        edit->raise();
        edit->activateWindow();
        QLineEdit* shown = edit.get();
        auto* focusCheck = new QTimer(shown);
        focusCheck->setInterval(20);
        QObject::connect(focusCheck, &QTimer::timeout, shown, [shown, focusCheck, name] {
            if (!shown->isActiveWindow() || !shown->hasFocus()) {
                shown->activateWindow();
                return;
            }
            focusCheck->stop();
            sayWindow(name, shown->winId());
        });
        focusCheck->start();
        edits_[name] = shown;
        windows_[name] = std::move(edit);
    }

    std::map<QByteArray, std::unique_ptr<QWidget>> windows_;
    std::map<QByteArray, QLineEdit*> edits_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Windows closed or not, the probe runs until told to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    Probe probe;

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
            probe.handle(line.split(' '));
        }
    });
    say("ready");
    return application.exec();
}
