#pragma once

#include "host/app/LoginItem.h"
#include "host/app/MenuBarStateSource.h"
#include "host/app/ServerPhoneLinkStatus.h"
#include "host/views/BonjourDiscoveryStatus.h"
#include "host/views/ColorPickerHelper.h"
#include "host/views/ConfigServiceDeckStatus.h"
#include "host/views/HealthCheckWindowController.h"
#include "host/views/MenuBarItem.h"
#include "host/views/QRCodeWindowController.h"
#include "host/views/SecretsManagerWindowController.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QObject>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace corvane {

class AutomationChecker;
class Clipboard;
class Clock;
class CorvaneHostApp;
class DesktopOpener;
class KeyEvents;
class SecretsStore;
class StatusWindow;
class SystemSettingsPanes;

// What the host shows on a desktop: the tray icon with its menu following the services, or,
// where the desktop has no tray, a small status window with the same lines; and the windows
// and colour picker the menu opens. Built only where there is a display; main thread only.
class TrayApplication final : public QObject {
    Q_OBJECT
public:
    struct Platform {
        Clipboard& clipboard;
        DesktopOpener& opener;
        SystemSettingsPanes& settings;
        const KeyEvents& keyEvents;
        AutomationChecker& automation;
        Clock& clock;
        SecretsStore& secrets;
        LoginItem loginItem;
        // The desktop shows tray icons (QSystemTrayIcon::isSystemTrayAvailable()).
        bool trayAvailable = true;
    };

    // The web page that lists the symbol names a deck can use for its icons.
    static constexpr const char* symbolsReferenceURL = "https://developer.apple.com/sf-symbols/";

    TrayApplication(CorvaneHostApp& app, Platform platform, QObject* parent = nullptr);
    ~TrayApplication() override;

    // The menu's command for a line; for the login toggle `checked` is the state asked for.
    // False when the login item could not be changed.
    bool run(const MenuBarItem& item, bool checked);

    // The tray icon and its menu, or the status window: one of the two exists.
    QSystemTrayIcon* trayIcon() const { return trayIcon_.get(); }
    QMenu* menu() const { return menu_.get(); }
    StatusWindow* statusWindow() const { return statusWindow_.get(); }
    MenuBarStateSource& stateSource() { return stateSource_; }
    ColorPickerHelper& colorPicker() { return colorPicker_; }
    QRCodeWindowController& qrWindowController() { return qrWindowController_; }
    bool launchAtLogin() const { return launchAtLogin_; }

    // Redraws the icon and the menu from the services now, rather than after the change's
    // turn of the event loop.
    void refresh();

private:
    void scheduleRefresh();
    bool setLaunchAtLogin(bool enabled);
    void showPairingQRCode(const QString& address);
    QCoro::Task<void> openSymbolsReference();

    CorvaneHostApp& app_;
    Platform platform_;
    MenuBarStateSource stateSource_;
    ServerPhoneLinkStatus serverStatus_;
    ConfigServiceDeckStatus deckStatus_;
    BonjourDiscoveryStatus discoveryStatus_;
    QRCodeWindowController qrWindowController_;
    HealthCheckWindowController healthCheckController_;
    SecretsManagerWindowController secretsManagerController_;
    ColorPickerHelper colorPicker_;
    bool launchAtLogin_ = false;
    bool refreshScheduled_ = false;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> trayIcon_;
    std::unique_ptr<StatusWindow> statusWindow_;
};

}  // namespace corvane
