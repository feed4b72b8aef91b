/*
 * Draws the host's menu from the state of its services and carries out the command of each line
 * the user picks. A change in the services queues one redraw; the redraw takes a fresh state,
 * turns it into a list of items, and hands that list with a callback to the tray menu or the
 * status window, whichever was built. Picking a line comes back through the callback to a single
 * switch, which passes the work to a service, a platform interface or a window controller. The
 * login setting is the one piece of menu content held here.
 */
#include "host/app/TrayApplication.h"

#include "host/app/AppLogging.h"
#include "host/app/CorvaneHostApp.h"
#include "host/platform/clipboard/Clipboard.h"
#include "host/platform/desktop/DesktopOpener.h"
#include "host/platform/desktop/SystemSettingsPanes.h"
#include "host/views/MenuBarSymbols.h"
#include "host/views/MenuBarView.h"
#include "host/views/StatusWindow.h"
#include "host/views/TrayMenu.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>

namespace corvane {

// Members are initialised in the header's order of declaration, not in the order written here.
// platform_ therefore has to stay declared before the members that read it, since the parameter
// has been moved from by then, and the three status objects before the health check controller
// that is given them. The login item is asked for its state only here; later changes made outside
// the host do not show.
TrayApplication::TrayApplication(CorvaneHostApp& app, Platform platform, QObject* parent)
    : QObject(parent),
      app_(app),
      platform_(std::move(platform)),
      stateSource_({.configService = app.configService(),
                    .server = app.phoneLink().server(),
                    .bonjour = app.phoneLink().bonjourAdvertiser(),
                    .addresses = app.phoneLink().addresses()}),
      serverStatus_(app.phoneLink().server()),
      deckStatus_(app.configService()),
      discoveryStatus_(app.phoneLink().bonjourAdvertiser()),
      healthCheckController_({.deck = deckStatus_,
                              .server = serverStatus_,
                              .discovery = discoveryStatus_,
                              .keyEvents = platform_.keyEvents,
                              .automation = platform_.automation,
                              .settings = platform_.settings,
                              .diagnostics = app.phoneLink().diagnostics(),
                              .addresses = app.phoneLink().addresses(),
                              .clock = platform_.clock}),
      secretsManagerController_(platform_.secrets),
      colorPicker_(platform_.clipboard),
      launchAtLogin_(platform_.loginItem.isEnabled()) {
    // Decided once, at construction. Later code tests trayIcon_ alone, so menu_ must exist
    // whenever trayIcon_ does.
    if (platform_.trayAvailable) {
        menu_ = std::make_unique<QMenu>();
        trayIcon_ = std::make_unique<QSystemTrayIcon>();
        // The icon does not take ownership of the menu. menu_ is declared before trayIcon_, so it
        // is destroyed after the icon that points to it.
        trayIcon_->setContextMenu(menu_.get());
        // The address has no change signal: it is read again each time the menu opens.
        connect(menu_.get(), &QMenu::aboutToShow, this, &TrayApplication::refresh);
        trayIcon_->setToolTip(QCoreApplication::applicationName());
        // A click on the icon opens the menu too, as a menu-bar extra does.
        connect(trayIcon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) menu_->popup(QCursor::pos());
        });
    } else {
        statusWindow_ = std::make_unique<StatusWindow>();
    }
    stateSource_.setActionService(&app.textInjectionService());
    connect(&stateSource_, &MenuBarStateSource::changed, this, &TrayApplication::scheduleRefresh);
    // Filled directly rather than queued, so that the icon and the lines are in place before
    // anything is shown.
    refresh();
    if (trayIcon_) trayIcon_->show();
    else statusWindow_->show();
}

// Defined here because the header only forward-declares the types its unique_ptr members delete.
TrayApplication::~TrayApplication() = default;

// Merges a burst of changes: three signals in one turn of the event loop set the flag once and
// queue one refresh.
void TrayApplication::scheduleRefresh() {
    // A command may change what its own line shows: the menu is rebuilt after it returned.
    if (std::exchange(refreshScheduled_, true)) return;
    QMetaObject::invokeMethod(this, &TrayApplication::refresh, Qt::QueuedConnection);
}

void TrayApplication::refresh() {
    // Cleared before the state is read, so a change signalled during the redraw queues another one
    // instead of being lost.
    refreshScheduled_ = false;
    MenuBarState state = stateSource_.state();
    // Without a settings page to send the user to, the menu offers the failure's details.
    if (!platform_.settings.canOpen(SystemSettingsPanes::Pane::accessibility))
        state.actionErrorIsAccessibilityDenied = false;
    const std::vector<MenuBarItem> items = MenuBarView::items(state, launchAtLogin_);
    const auto runner = [this](const MenuBarItem& item, bool checked) { return run(item, checked); };
    if (trayIcon_) {
        TrayMenu::fill(*menu_, items, runner);
        trayIcon_->setIcon(MenuBarSymbols::trayIcon(MenuBarView::menuBarIconName(state)));
    } else {
        statusWindow_->setItems(items, runner);
        statusWindow_->setWindowIcon(MenuBarSymbols::trayIcon(MenuBarView::menuBarIconName(state)));
    }
}

// Only the login toggle can return false; for the other commands true means the command was handed
// on, not that it succeeded.
bool TrayApplication::run(const MenuBarItem& item, bool checked) {
    using Command = MenuBarItem::Command;
    ConfigService& configService = app_.configService();
    switch (item.command) {
        case Command::copyErrorDetails:
            platform_.clipboard.write({{{QString::fromLatin1(Clipboard::plainTextType), item.detail.toUtf8()}}});
            break;
        case Command::openAccessibilitySettings:
            platform_.settings.open(SystemSettingsPanes::Pane::accessibility);
            break;
        case Command::launchAtLogin: return setLaunchAtLogin(checked);
        case Command::editConfig: configService.openConfigInEditor(); break;
        case Command::reloadConfig: configService.reloadConfig(); break;
        case Command::refreshAITools: configService.refreshDiscovery(); break;
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its handle.
        case Command::symbolsReference: openSymbolsReference(); break;
        case Command::colorPicker: colorPicker_.show(); break;
        case Command::healthCheck: healthCheckController_.showWindow(); break;
        case Command::manageSecrets: secretsManagerController_.showWindow(); break;
        case Command::showPairingQRCode: showPairingQRCode(item.detail); break;
        case Command::regeneratePIN: app_.phoneLink().server().regeneratePairingCode(); break;
        // Not quit(): that first asks every window to close, and the status window refuses
        // (it minimises instead), which cancels the whole quit.
        case Command::quit: QCoreApplication::exit(0); break;
        case Command::none: break;
    }
    return true;
}

bool TrayApplication::setLaunchAtLogin(bool enabled) {
    LoginItem& item = platform_.loginItem;
    const auto changed = enabled ? item.registerItem() : item.unregisterItem();
    if (!changed) return false;
    // Recorded only after the login item accepted the change, so after a failure the next redraw
    // still shows the old state.
    launchAtLogin_ = enabled;
    return true;
}

// After the wait it uses only the result and a static constant, no member of this object.
QCoro::Task<void> TrayApplication::openSymbolsReference() {
    const DesktopOpener::Opened opened = co_await platform_.opener.openURL(symbolsReferenceURL);
    if (!opened) qCWarning(lcApp, "Could not open %s: %s", symbolsReferenceURL, opened.error().c_str());
}

// The port is read once, so the image and the window are given the same number. Without an image
// no window opens.
void TrayApplication::showPairingQRCode(const QString& address) {
    const WebSocketServer& server = app_.phoneLink().server();
    const int port = server.port();
    const std::optional<QImage> image = app_.phoneLink().addresses().generatePairingQR(address.toStdString(), port);
    if (!image) return;
    qrWindowController_.showWindow(*image, QString::fromStdString(server.pairingCode()), address, port);
}

}  // namespace corvane
