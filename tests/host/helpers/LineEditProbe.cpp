// A window with one line edit, run by the desktop tests as "another program" to type and
// paste into. It talks over its standard streams, one line per message:
//   out "ready"                 the line edit has the keyboard focus
//   out "text <percent-encoded>" the line edit's text, after every change
//   in  "clipboard-set <percent-encoded>"  owns the clipboard: that text and a private format;
//                                           answers "clipboard-set"
//   in  "clipboard-get"         answers "clipboard <text> <private format data>", percent-encoded
//   in  "clear"                 empties the line edit (a "text" line follows)
//   in  "quit"
#include "tests/host/helpers/ProbeStreams.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

namespace {

using probe::say;

void handle(const QList<QByteArray>& words, QLineEdit& edit) {
    const QByteArray command = words.value(0);
    if (command == "clear") {
        edit.clear();
    } else if (command == "quit") {
        QCoreApplication::quit();
    } else {
        probe::handleClipboardRequest(words);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvane-line-edit-probe"));

    QLineEdit edit;
    edit.setWindowTitle(QStringLiteral("Corvane line edit probe"));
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

    probe::readRequests(application, [&](const QList<QByteArray>& words) { handle(words, edit); });
    return application.exec();
}
