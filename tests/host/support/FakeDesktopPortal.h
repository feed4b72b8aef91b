#pragma once

// The desktop portal as tests/host/support/xdg_desktop_portal.py plays it (python3-dbusmock),
// on a session bus of its own, stopped when the object is destroyed.

#include "tests/host/support/DBusMockService.h"

namespace corvane::host_test {

class FakeDesktopPortal : public DBusMockService {
public:
    // `parameters`: the template's (refuse, token, screenshot).
    explicit FakeDesktopPortal(const QJsonObject& parameters = {})
        : DBusMockService(QStringLiteral(CORVANE_PORTAL_TEMPLATE), QStringLiteral("org.freedesktop.portal.Desktop"),
                          QStringLiteral("/org/freedesktop/portal/desktop"), parameters) {}
    // The same on a bus the test shares with other services.
    explicit FakeDesktopPortal(PrivateDBus& bus, const QJsonObject& parameters = {})
        : DBusMockService(bus, QStringLiteral(CORVANE_PORTAL_TEMPLATE),
                          QStringLiteral("org.freedesktop.portal.Desktop"),
                          QStringLiteral("/org/freedesktop/portal/desktop"), parameters) {}

    // How many times the user was asked to approve the keyboard.
    unsigned approvalsAsked() {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.corvane.TestPortal"), QStringLiteral("ApprovalsAsked"));
        return control().call(message, QDBus::Block, 10000).arguments().value(0).toUInt();
    }
};

}  // namespace corvane::host_test
