// The tray application over a served deck: the icon in a real tray, pairing with the code the
// menu shows, the fallback window, and the menu's commands.

#include "host/views/MenuBarView.h"
#include "host/views/StatusWindow.h"
#include "tests/host/shell/ShellFixture.h"
#include "tests/host/shell/TrayHost.h"
#include "tests/host/support/TestPhone.h"
#include "tests/host/views/WindowTesting.h"

#include <QtCore/QFileInfo>
#include <QtGui/QScreen>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>
#include <QtWidgets/QWidgetAction>

namespace corvane {
namespace {

using host_test::waitUntil;

// The texts of the menu's rows and actions, in order.
QStringList menuTexts(const QMenu& menu) {
    QStringList texts;
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator()) texts << action->text();
    }
    return texts;
}

// Looks the label up by its object name at any depth, so the same helper serves a single menu row
// and the whole status window. A missing label gives an empty string, which callers read as "no
// code here".
QString shownPairingCode(const QWidget& root) {
    const auto* code = root.findChild<QLabel*>(QStringLiteral("pairingCode"));
    return code ? code->text() : QString();
}

// The code sits in a label inside a row's embedded widget, where the action's own text does not
// reach. Plain actions fail the cast and are passed over, and the first row with a non-empty code
// wins. Without one the result is empty.
QString menuPairingCode(const QMenu& menu) {
    for (QAction* action : menu.actions()) {
        auto* row = qobject_cast<QWidgetAction*>(action);
        if (row && row->defaultWidget()) {
            if (QString code = shownPairingCode(*row->defaultWidget()); !code.isEmpty()) return code;
        }
    }
    return {};
}

// Builds the lines afresh from the tray's current state instead of reading the widgets, so call it
// after the change under test. A missing line is recorded with ADD_FAILURE because the fatal
// ASSERT macros cannot be used in a function that returns a value; the test then goes on with a
// default item.
MenuBarItem itemFor(TrayApplication& tray, MenuBarItem::Command command) {
    for (const MenuBarItem& item : MenuBarView::items(tray.stateSource().state(), tray.launchAtLogin()))
        if (item.command == command) return item;
    ADD_FAILURE() << "no such menu line";
    return {};
}

class TrayApplicationTest : public host_test::ShellTest {};

TEST_F(TrayApplicationTest, TheIconAppearsInTheTrayAndAPhonePairsWithTheCodeTheMenuShows) {
    if (!host_test::onTestDesktop()) GTEST_SKIP() << "needs the test display";
    // Has to be up before makeTray() asks whether a tray is available. As a local it is also
    // destroyed when the test body ends, before the fixture is torn down.
    host_test::TrayHost trayHost;
    ASSERT_TRUE(trayHost.waitUntilReady());
    const std::uint16_t port = writeDeckOnAFreePort();
    app = makeApp();
    // The argument chooses the form the application takes: true gives an icon and no status
    // window, false the reverse, as the tests below assert.
    makeTray(QSystemTrayIcon::isSystemTrayAvailable());
    ASSERT_NE(tray->trayIcon(), nullptr);
    EXPECT_EQ(tray->statusWindow(), nullptr);
    start(*app);
    WebSocketServer& server = app->phoneLink().server();
    ASSERT_TRUE(server.isRunning());
    ASSERT_TRUE(waitUntil([&] { return tray->trayIcon()->geometry().isValid(); })) << "embedded by the tray";
    EXPECT_TRUE(tray->trayIcon()->isVisible());

    tray->refresh();
    QMenu& menu = *tray->menu();
    const QString code = menuPairingCode(menu);
    EXPECT_EQ(code.toStdString(), server.pairingCode());
    EXPECT_TRUE(menuTexts(menu).contains(QStringLiteral("Waiting for connection...")));
    // Pairs with the code read from the menu, not the one asked of the server, so what a user
    // would type is what gets tested.
    host_test::TestPhone phone(port);
    ASSERT_TRUE(phone.connected());
    EXPECT_EQ(phone.authenticate(code.toStdString()), (JSONObject{{"success", true}}));
    EXPECT_FALSE(phone.notification("event.manifest").empty());
    // No refresh() is called after the phone connects, so the open QMenu object has to pick up the
    // new line while the event loop runs. menuTexts() rereads it on each poll.
    ASSERT_TRUE(waitUntil([&] { return menuTexts(menu).contains(QStringLiteral("Connected: 1 device")); }));
    EXPECT_TRUE(menuTexts(menu).contains(QStringLiteral("1 button configured")));
    EXPECT_TRUE(menuTexts(menu).contains(QStringLiteral("Port: %1").arg(port)));
    EXPECT_TRUE(menuTexts(menu).contains(QStringLiteral("IP: 192.168.1.20")));

    // The icon in the tray, and the menu open beside it.
    host_test::processEventsFor(std::chrono::milliseconds{300});
    const QRect icon = tray->trayIcon()->geometry();
    QScreen& screen = *QGuiApplication::primaryScreen();
    // Widens the icon by 32 pixels on each side to show some of its surroundings, then clips to
    // the screen. A 24 by 24 icon in the top left corner would give 88 by 88 from (-32, -32), cut
    // down to 56 by 56.
    const QRect dock = icon.adjusted(-32, -32, 32, 32).intersected(screen.geometry());
    // Window 0 means the screen itself. The tray is another process's window, so rendering one of
    // this program's widgets would not show the icon in its place.
    EXPECT_TRUE(host_test::saveScreenshot(screen.grabWindow(0, dock.x(), dock.y(), dock.width(), dock.height()),
                                          QStringLiteral("tray-icon")));
    menu.popup(icon.bottomLeft());
    ASSERT_TRUE(waitUntil([&] { return menu.isVisible(); }));
    host_test::processEventsFor(std::chrono::milliseconds{300});
    // The union spans both the menu and the icon, so the picture shows where the menu opened
    // relative to it; the 8 pixels are a margin.
    const QRect shown = menu.geometry().united(icon).adjusted(-8, -8, 8, 8);
    EXPECT_TRUE(host_test::saveScreenshot(screen.grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height()),
                                          QStringLiteral("tray-menu-serving")));
    menu.close();

    tray->run(itemFor(*tray, MenuBarItem::Command::showPairingQRCode), false);
    QWidget* pairing = tray->qrWindowController().window();
    ASSERT_NE(pairing, nullptr);
    // The window may space the digits out for reading, so spaces are removed first: "123 456"
    // would compare as "123456".
    EXPECT_EQ(pairing->findChild<QLabel*>(QStringLiteral("pin"))->text().remove(QLatin1Char(' ')), code);
}

TEST_F(TrayApplicationTest, WithoutATrayTheStatusWindowShowsTheSameLines) {
    if (!host_test::onTestDesktop()) GTEST_SKIP() << "needs the test display";
    writeDeckOnAFreePort();
    app = makeApp();
    // Passing false forces the fallback whatever the desktop offers, so the result does not depend
    // on a tray running there.
    makeTray(false);
    ASSERT_EQ(tray->trayIcon(), nullptr);
    ASSERT_NE(tray->statusWindow(), nullptr);
    start(*app);
    tray->refresh();
    StatusWindow& window = *tray->statusWindow();
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    EXPECT_EQ(shownPairingCode(window).toStdString(), app->phoneLink().server().pairingCode());
    EXPECT_FALSE(host_test::saveScreenshot(window, QStringLiteral("status-window-serving")).isEmpty());
}

TEST_F(TrayApplicationTest, CopyErrorDetailsCopiesTheLongTextOfTheErrorShown) {
    // The list opened by the bracket is never closed, so the YAML cannot be parsed. The file must
    // be in place before the application starts and loads it.
    home.writeFile(".corvane/buttons.yaml", "version: 1\npages: [\n");
    app = makeApp();
    makeTray(false);
    start(*app);
    ASSERT_TRUE(app->configService().error());
    EXPECT_EQ(MenuBarView::menuBarIconName(tray->stateSource().state()), "exclamationmark.circle.fill");
    tray->refresh();
    QStringList texts;
    // findChildren() searches every level, so the checks below hold wherever in the window's
    // layout a label sits.
    for (const QLabel* label : tray->statusWindow()->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QString::fromStdString(app->configService().error()->shortMessage())));
    EXPECT_TRUE(texts.contains(QStringLiteral("QR Code unavailable"))) << "the server never started";
    EXPECT_TRUE(texts.contains(QStringLiteral("No configuration loaded")));
    tray->run(itemFor(*tray, MenuBarItem::Command::copyErrorDetails), false);
    const QByteArray description = QByteArray::fromStdString(app->configService().error()->errorDescription());
    // The window shows the short message, while the clipboard must hold the long description.
    // Comparing the whole snapshot also fails the test if another format is put beside the plain
    // text.
    EXPECT_EQ(clipboard.snapshot(), (ClipboardSnapshot{{{QStringLiteral("text/plain"), description}}}));
}

TEST_F(TrayApplicationTest, AFailedButtonRunTurnsTheIconAndTheStatusToItsError) {
    writeDeckOnAFreePort();
    app = makeApp();
    makeTray(false);
    start(*app);
    // The healthy icon is checked first, so the error icon below can only come from the failed
    // run.
    EXPECT_EQ(MenuBarView::menuBarIconName(tray->stateSource().state()), "iphone.gen1");
    // Runs the coroutine to its end in a nested event loop, so the service's error is already set
    // when the next line reads it. The state is likewise taken only after this.
    host_test::run(app->textInjectionService().execute("no-such-button", std::nullopt));
    const std::optional<InjectionError>& error = app->textInjectionService().error();
    ASSERT_TRUE(error);
    const MenuBarState state = tray->stateSource().state();
    EXPECT_EQ(MenuBarView::menuBarIconName(state), "exclamationmark.circle.fill");
    ASSERT_TRUE(state.actionError);
    EXPECT_EQ(state.actionError->shortMessage, error->shortMessage());
    // The state carries the short message and the menu line's detail the long one, so both texts
    // are checked against the same error.
    EXPECT_EQ(itemFor(*tray, MenuBarItem::Command::copyErrorDetails).detail.toStdString(), error->errorDescription());
}

TEST_F(TrayApplicationTest, TheLoginToggleWritesAndRemovesTheEntryAndGoesBackWhenItCannot) {
    const QString entry = home.filePath(".config/autostart/dev.corvane.host.desktop");
    // A plain file occupies the path of the autostart folder, so the folder cannot be created and
    // the entry cannot be written.
    home.writeFile(".config/autostart", "a file where the folder belongs");
    app = makeApp();
    makeTray(false);
    tray->refresh();
    auto* toggle = tray->statusWindow()->findChild<QCheckBox*>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isChecked());
    // The click checks the box before the write is tried, so finding it unchecked afterwards shows
    // that the failure was carried back to the widget.
    toggle->click();
    EXPECT_FALSE(toggle->isChecked()) << "the write failed";
    EXPECT_FALSE(tray->launchAtLogin());

    // With the obstacle gone, the same checkbox must work: a failed attempt may not leave it
    // stuck. The next click turns it on and writes the entry, and the one after removes the file
    // again.
    QFile::remove(home.filePath(".config/autostart"));
    toggle->click();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(tray->launchAtLogin());
    EXPECT_TRUE(QFileInfo::exists(entry));
    toggle->click();
    EXPECT_FALSE(tray->launchAtLogin());
    EXPECT_FALSE(QFileInfo::exists(entry));
}

}  // namespace
}  // namespace corvane
