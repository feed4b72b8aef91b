// A window with one multi-line text area, run by the Wayland tests as another program that a
// long text is typed into. Its argument: a file. It says "ready" on its standard output once
// the text area has the keyboard focus; each line "save" on its standard input writes the text
// area's text to the file (as UTF-8, through a temporary file, so the file is always whole) and
// is answered "saved". With "--save-changes" after the file, as a program that another user
// starts (and whose streams no test reads): the file is written once the text area has the focus
// and again after each change.
#include <QtCore/QSaveFile>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>

#include <unistd.h>
#include <cstdio>

namespace {

void say(const char* line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvane-text-area-probe"));
    QGuiApplication::setDesktopFileName(QStringLiteral("corvane-text-area-probe"));
    const QString file = QApplication::arguments().value(1);
    const bool savesChanges = QApplication::arguments().value(2) == QStringLiteral("--save-changes");
    const auto save = [&](const QString& text) {
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly)) return;
        out.write(text.toUtf8());
        out.commit();
    };

    QPlainTextEdit area;
    area.setWindowTitle(QStringLiteral("Corvane text area probe"));
    area.resize(640, 400);
    area.show();
    area.activateWindow();

    QTimer focusCheck;
    focusCheck.setInterval(20);
    QObject::connect(&focusCheck, &QTimer::timeout, [&] {
        if (!area.isActiveWindow() || !area.hasFocus()) {
            area.activateWindow();
            return;
        }
        focusCheck.stop();
        say("ready");
        if (savesChanges) save(area.toPlainText());
    });
    focusCheck.start();

    // Changes come one key at a time: they are written together once the keys waiting are read.
    QTimer saveChanges;
    saveChanges.setSingleShot(true);
    saveChanges.setInterval(0);
    QObject::connect(&saveChanges, &QTimer::timeout, [&] { save(area.toPlainText()); });
    if (savesChanges) {
        QObject::connect(&area, &QPlainTextEdit::textChanged, &saveChanges, qOverload<>(&QTimer::start));
        return application.exec();
    }

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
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
            if (line != "save") continue;
            save(area.toPlainText());
            say("saved");
        }
    });
    return application.exec();
}
