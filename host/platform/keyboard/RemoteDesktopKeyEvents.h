#pragma once

#include "host/platform/keyboard/KeyEvents.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QObject>
#include <QtDBus/QDBusConnection>

#include <atomic>
#include <expected>
#include <functional>
#include <mutex>
#include <string>

namespace corvane {

// Key events in a Wayland session through the RemoteDesktop portal of xdg-desktop-portal
// (GNOME and KDE Plasma implement it): a keyboard session that the user approves once. The
// portal gives a restore token with the approval; kept in the host's settings and handed back
// at the next start, it spares the user the question. Characters travel as key symbols
// (whatever the layout), combinations as key codes with the modifier keys held.
//
// start() runs on the main thread; the posting calls may come from any one thread at a time
// and wait for each call's answer.
class RemoteDesktopKeyEvents final : public QObject, public KeyEvents {
    Q_OBJECT
public:
    // How long the user may take to approve.
    static constexpr std::chrono::seconds approvalTimeLimit{120};

    RemoteDesktopKeyEvents(QDBusConnection bus, QString restoreToken,
                           std::function<void(const QString&)> saveRestoreToken);

    // Creates the session, asks for the keyboard (with the restore token when there is one)
    // and starts it; the error says why there are no keys, in the user's words (a refusal
    // included). The new restore token is saved.
    QCoro::Task<std::expected<void, std::string>> start();

    // The portal left the bus, and its session with it.
    void portalStopped();

    bool isTrusted() const override { return started_.load(); }
    std::string route() const override { return "RemoteDesktop portal"; }
    std::string missingRoute() const override;
    bool postKey(KeyCombination combination) override;
    bool typeCharacter(const QString& character) override;

private:
    bool notify(const char* method, int value, bool pressed);
    void failed(std::string why);

    QDBusConnection bus_;
    QString restoreToken_;
    std::function<void(const QString&)> saveRestoreToken_;
    QString session_;
    std::atomic<bool> started_ = false;
    mutable std::mutex whyMutex_;
    std::string why_ = "The RemoteDesktop portal session has not been started.";
};

}  // namespace corvane
