// The tray menu and the status window drawn from the menu lines: the login toggle going back
// after a failed change, and screenshots of both for a reviewer.

#include "host/views/MenuBarView.h"
#include "host/views/StatusWindow.h"
#include "host/views/TrayMenu.h"
#include "tests/host/views/WindowTesting.h"

#include <gtest/gtest.h>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

namespace corvane {
namespace {

// A host serving two phones, with one network warning and a deck asking for another port.
MenuBarState busyHost() {
    // The host listens on 9100 while the deck asks for 9200, so the two ports differ on purpose.
    // Fields left out, such as the errors, keep their defaults. Designated initializers must
    // follow the order in which MenuBarState declares its fields.
    return {.networkWarnings = {{"Firewall blocks all", "Incoming connections are blocked: allow them for the host."}},
            .connectedClientCount = 2,
            .port = 9100,
            .pairingCode = "482913",
            .isAdvertising = true,
            .deck = MenuBarState::Deck{24, 9200},
            .localAddress = "192.168.1.20"};
}

// The runner answers `succeeds` and records each call as "<text>:<checked>".
struct RecordingRunner {
    // Read at the moment of each call, so a test can change the answer between two clicks without
    // filling the menu again.
    bool succeeds = false;
    std::vector<std::string> calls;

    MenuBarCommandRunner runner() {
        // The lambda keeps a pointer to this recorder, which must therefore outlive the menu and
        // the window. The tests declare the recorder first, so it is destroyed last.
        return [this](const MenuBarItem& item, bool checked) {
            // For a toggle this is the state asked for, so switching on records "Launch at
            // Login:on". Commands that cannot be checked record ":off".
            calls.push_back(item.text.toStdString() + ":" + (checked ? "on" : "off"));
            return succeeds;
        };
    }
};

QAction* actionNamed(QMenu& menu, const QString& text) {
    // Only the menu's own actions are searched, not those of submenus, and the first match is
    // returned. Callers have to expect nullptr when no text matches.
    for (QAction* action : menu.actions())
        if (action->text() == text) return action;
    return nullptr;
}

TEST(MenuBarRenderingTest, AFailedLoginChangeSetsTheToggleBackWithoutAskingForTheOppositeChange) {
    RecordingRunner recorder;
    // The second argument is the current login state. The toggle therefore starts unchecked, and
    // the first trigger asks for "on".
    const std::vector<MenuBarItem> items = MenuBarView::items(busyHost(), false);

    QMenu menu;
    TrayMenu::fill(menu, items, recorder.runner());
    QAction* toggle = actionNamed(menu, QStringLiteral("Launch at Login"));
    ASSERT_NE(toggle, nullptr);
    // Triggering checks the action before the runner is called. The runner answers false, so the
    // menu has to take the check mark away again.
    toggle->trigger();
    EXPECT_FALSE(toggle->isChecked());
    recorder.succeeds = true;
    toggle->trigger();
    EXPECT_TRUE(toggle->isChecked());

    StatusWindow window;
    // The window is built from the same items, so its box starts unchecked as well, whatever the
    // menu's toggle has become.
    window.setItems(items, recorder.runner());
    auto* box = window.findChild<QCheckBox*>();
    ASSERT_NE(box, nullptr);
    recorder.succeeds = false;
    box->click();
    EXPECT_FALSE(box->isChecked());
    // Three clicks, three requests for "on". If setting a toggle back ran the command again, a
    // "Launch at Login:off" would stand between them.
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"Launch at Login:on", "Launch at Login:on", "Launch at Login:on"}));
}

TEST(MenuBarRenderingTest, CommandsRunFromTheMenuAndTheWindowAndTextsAreShownAsTheyAre) {
    RecordingRunner recorder;
    MenuBarState state = busyHost();
    // A title with markup in it: the label further down must hold the tags as written, neither
    // removed nor escaped.
    state.configError = MenuBarError{"<b>Config</b> error", "long"};
    const std::vector<MenuBarItem> items = MenuBarView::items(state, false);
    QMenu menu;
    TrayMenu::fill(menu, items, recorder.runner());
    ASSERT_NE(actionNamed(menu, QStringLiteral("Copy Error Details")), nullptr);
    actionNamed(menu, QStringLiteral("Copy Error Details"))->trigger();
    EXPECT_EQ(actionNamed(menu, QStringLiteral("Quit"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

    StatusWindow window;
    window.setItems(items, recorder.runner());
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Regenerate PIN")) button->click();
    // Exactly one entry from the menu and one from the window: filling either of them runs
    // nothing, and a single button carries the text "Regenerate PIN".
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"Copy Error Details:off", "Regenerate PIN:off"}));
    QStringList texts;
    for (QLabel* label : window.findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("<b>Config</b> error")));
    const auto* code = window.findChild<QLabel*>(QStringLiteral("pairingCode"));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->text(), QStringLiteral("482913"));
    EXPECT_EQ(code->textFormat(), Qt::PlainText);
}

// The status window stays on screen, where screenshots (an AI button's screen context among
// them) and shared screens see it: the code shows only once asked for, and stays shown while
// the lines are rebuilt until hidden again.
TEST(MenuBarRenderingTest, TheStatusWindowShowsThePairingCodeOnlyOnRequest) {
    RecordingRunner recorder;
    StatusWindow window;
    window.setItems(MenuBarView::items(busyHost(), false), recorder.runner());
    window.show();
    // Both widgets are looked up again on each use, because setItems replaces them and a kept
    // pointer would dangle once the old ones are deleted.
    const auto code = [&window] { return window.findChild<QLabel*>(QStringLiteral("pairingCode")); };
    const auto toggle = [&window] { return window.findChild<QPushButton*>(QStringLiteral("showPairingCode")); };
    ASSERT_NE(code(), nullptr);
    ASSERT_NE(toggle(), nullptr);
    // A widget counts as visible only when its window is shown too, so this check says something
    // only after window.show().
    EXPECT_FALSE(code()->isVisible());
    EXPECT_EQ(toggle()->text(), QStringLiteral("Show code"));

    toggle()->click();
    EXPECT_TRUE(code()->isVisible());
    EXPECT_EQ(toggle()->text(), QStringLiteral("Hide code"));
    window.setItems(MenuBarView::items(busyHost(), false), recorder.runner());
    // The old lines go once the event loop deletes them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The rebuilt label may become visible only after further events, hence the wait and not a
    // direct check.
    EXPECT_TRUE(host_test::waitUntil([&] { return code()->isVisible(); }));

    toggle()->click();
    EXPECT_FALSE(code()->isVisible());
    // Showing and hiding the code is the window's own business: no command reaches the runner, not
    // even while the lines are rebuilt.
    EXPECT_TRUE(recorder.calls.empty());
}

TEST(MenuBarRenderingTest, ClosingTheStatusWindowMinimizesItSoTheHostStaysWithinReach) {
    RecordingRunner recorder;
    StatusWindow window;
    window.setItems(MenuBarView::items(busyHost(), false), recorder.runner());
    window.show();
    // close() returns false when the window refuses the close event. It stays open and is
    // minimized instead.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMinimized());
}

TEST(MenuBarRenderingTest, ScreenshotsOfTheOpenMenuAndTheStatusWindow) {
    if (!host_test::onTestDesktop()) GTEST_SKIP() << "needs the test display";
    RecordingRunner recorder;
    const std::vector<MenuBarItem> items = MenuBarView::items(busyHost(), true);

    QMenu menu;
    TrayMenu::fill(menu, items, recorder.runner());
    // popup() returns at once, whereas exec() would block the test until the menu is closed.
    menu.popup(QPoint(40, 40));
    ASSERT_TRUE(host_test::waitUntil([&] { return menu.isVisible(); }));
    // Being visible does not mean being painted, so the menu gets some time before the screen is
    // captured.
    host_test::processEventsFor(std::chrono::milliseconds{300});
    const QRect shown = menu.geometry();
    // Guards the picture against a menu that opened with only a few of its lines.
    EXPECT_GT(shown.height(), 300);
    // Window 0 stands for the whole screen, cut down to the menu's rectangle, so the picture holds
    // what is really displayed there.
    EXPECT_TRUE(
        host_test::saveScreenshot(menu.screen()->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height()),
                                  QStringLiteral("tray-menu")));
    menu.close();

    StatusWindow window;
    window.setItems(items, recorder.runner());
    window.show();
    ASSERT_TRUE(host_test::waitUntil([&] { return window.isVisible(); }));
    EXPECT_FALSE(host_test::saveScreenshot(window, QStringLiteral("status-window")).isEmpty());
}

}  // namespace
}  // namespace corvane
