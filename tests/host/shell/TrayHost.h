#pragma once

#include "tests/host/support/EventLoop.h"

#include <QtCore/QProcess>
#include <QtWidgets/QSystemTrayIcon>

namespace corvane::host_test {

// A system tray on the test display for one test (wmsystemtray, a dock app that embeds tray
// icons), stopped by its own process when the object is destroyed.
class TrayHost {
public:
    TrayHost() {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("wmsystemtray"), {QStringLiteral("--non-wmaker")});
    }
    ~TrayHost() {
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(3000);
    }
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    // The tray has taken the display's tray selection.
    bool waitUntilReady() {
        return waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, std::chrono::seconds{10});
    }

private:
    QProcess process_;
};

}  // namespace corvane::host_test
