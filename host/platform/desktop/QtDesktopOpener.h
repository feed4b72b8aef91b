#pragma once

#include "host/platform/desktop/DesktopOpener.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <chrono>

namespace corvane {

class Clock;

// Through the desktop's opener, xdg-open, which finds the application of the user's desktop
// and settings, and whose exit status tells whether it found one and the application took the
// item. Where no desktop of its own knowledge runs, xdg-open runs the application in its place:
// still running after `answerTime`, it counts as having opened the item, and goes on.
class QtDesktopOpener final : public DesktopOpener {
public:
    static constexpr std::chrono::milliseconds answerTime{5000};

    // `program` is xdg-open; only tests give another.
    explicit QtDesktopOpener(Clock& clock, QString program = QStringLiteral("xdg-open"));

    QCoro::Task<Opened> openPath(std::string path) override;
    QCoro::Task<Opened> openURL(std::string url) override;

private:
    QCoro::Task<Opened> open(QString target);

    Clock& clock_;
    QString program_;
    // The openers still running after their answer time, until they end.
    QObject running_;
};

}  // namespace corvane
