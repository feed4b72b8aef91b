// Windows of a program of its own, run by the capture tests as the front application (or
// another one): plain coloured windows of given sizes and types, line edits whose text can
// be selected, and the selection and clipboard on demand. It talks over its standard
// streams, one line per message, arguments percent-encoded:
//   in  "window <name> <width> <height> <#rrggbb> <x> <y> <kind>"  kind: normal, dialog,
//       utility or minimized; answers "window <name> <id>" once the window is painted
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
#include <QtCore/QMimeData>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QWidget>

#include <unistd.h>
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
        // After this paint has reached the X server.
        QTimer::singleShot(50, this, [this] { say("window " + name_ + " " + QByteArray::number(winId())); });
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
            // A minimized window is not painted on screen; it is there once mapped and iconic.
            QTimer::singleShot(300, window.get(),
                               [name, id = window->winId()] { say("window " + name + " " + QByteArray::number(id)); });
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
            say("window " + name + " " + QByteArray::number(shown->winId()));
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
