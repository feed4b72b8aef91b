/*
 * Checks the X11 window layer against a private display with its own window manager, and against
 * displays that have no window manager or do not exist. The fixture records the changes the layer
 * reports; tests open windows or run wmctrl, then wait until both the layer's answers and the
 * recorded changes agree. Since requests pass through the window manager, a true return only means
 * that one was sent, and its effect is awaited separately.
 */
#include "host/platform/windows/X11WindowLayer.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/PrivateDesktop.h"
#include "tests/host/support/X11TestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane {
namespace {

using host_test::waitUntil;

TEST(X11WindowLayerTest, WithoutADisplayThereIsNothing) {
    // With no server to connect to, queries give empty answers and requests return false.
    X11WindowLayer windows(":65000");
    EXPECT_FALSE(windows.activeWindow());
    EXPECT_TRUE(windows.windows().empty());
    EXPECT_EQ(windows.desktops(), DesktopList{});
    EXPECT_FALSE(windows.switchToDesktop(1));
    EXPECT_FALSE(windows.activate(1));
    const auto observation = windows.observe([](WindowLayerChange) {});
    // Observing still returns a handle, so a caller need not treat a missing display as a special
    // case.
    EXPECT_TRUE(observation);
}

class X11WindowLayerDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("CORVANE_TEST_DESKTOP"))
            GTEST_SKIP() << "needs the test services (scripts/with-test-services)";
        ASSERT_FALSE(desktop.displayName().isEmpty());
        windows = std::make_unique<X11WindowLayer>(desktop.displayName().toStdString());
        observation = windows->observe([this](WindowLayerChange change) { changes.push_back(change); });
    }

    // Returns a copy taken from a fresh listing, or nothing while the window is not listed, so it
    // can be polled inside a wait.
    std::optional<DesktopWindow> listed(std::uint32_t id) {
        const auto all = windows->windows();
        const auto found = std::ranges::find(all, id, &DesktopWindow::id);
        if (found == all.end()) return std::nullopt;
        return *found;
    }
    // Looks at what was recorded since the last clear; a test clears the record first when earlier
    // changes would otherwise satisfy it.
    bool changed(WindowLayerChange change) { return std::ranges::find(changes, change) != changes.end(); }

    // Members are destroyed from the bottom up, so the observation ends before the layer, and the
    // layer before the display it is connected to.
    host_test::PrivateDesktop desktop;
    std::unique_ptr<X11WindowLayer> windows;
    std::unique_ptr<Observation> observation;
    std::vector<WindowLayerChange> changes;
};

// A request to show the desktop reaches a window manager only when one runs and offers it.
TEST_F(X11WindowLayerDesktopTest, TheDesktopCanBeShownOnlyWhereAWindowManagerOffersIt) {
    // An empty text means the desktop can be shown; otherwise the text gives the reason.
    EXPECT_EQ(windows->showingDesktopUnavailable(), "");
    // A second display without a window manager, which separates that reason from having no
    // display at all.
    host_test::PrivateDesktop bare(host_test::PrivateDesktop::WindowManager::none);
    ASSERT_FALSE(bare.displayName().isEmpty());
    X11WindowLayer unmanaged(bare.displayName().toStdString());
    EXPECT_EQ(unmanaged.showingDesktopUnavailable(),
              "No window manager runs on this display, so there is no desktop to show.");
    EXPECT_EQ(X11WindowLayer(":65000").showingDesktopUnavailable(), "There is no X display to show the desktop on.");
}

TEST_F(X11WindowLayerDesktopTest, DescribesWindowsAndFollowsTheActiveOne) {
    const std::string display = desktop.displayName().toStdString();
    host_test::X11TestWindow first(display, "code", "Code", "main.ts - shop - Visual Studio Code", 640, 480);
    // Listed once openbox has placed it on a desktop.
    ASSERT_TRUE(waitUntil([&] { return listed(first.id()) && listed(first.id())->desktop; }))
        << first.id() << " " << desktop.run("wmctrl", {"-l"}).value_or("-").toStdString()
        << desktop.run("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}).value_or("-").toStdString();
    EXPECT_TRUE(waitUntil([&] { return changed(WindowLayerChange::windowList); }));
    // Copied only after the wait has seen a desktop set, as the desktop is compared below.
    const DesktopWindow window = *listed(first.id());
    EXPECT_EQ(window.classInstance, "code");
    EXPECT_EQ(window.className, "Code");
    EXPECT_EQ(window.title, "main.ts - shop - Visual Studio Code");
    EXPECT_EQ(window.type, WindowType::normal);
    EXPECT_EQ(window.frame.width, 640);
    EXPECT_EQ(window.frame.height, 480);
    // The window's desktop is optional and the comparison fails if it is empty.
    EXPECT_EQ(window.desktop, windows->desktops().current);
    EXPECT_FALSE(window.state.hidden);

    host_test::X11TestWindow second(display, "term", "Term", "me@box: ~");
    ASSERT_TRUE(waitUntil([&] { return listed(second.id()).has_value(); }));
    // Opening the two windows may already have reported an active window; without clearing, that
    // report would satisfy the check after activating.
    changes.clear();
    ASSERT_TRUE(windows->activate(first.id()));
    EXPECT_TRUE(waitUntil([&] { return windows->activeWindow() && windows->activeWindow()->id == first.id(); }));
    EXPECT_TRUE(waitUntil([&] { return changed(WindowLayerChange::activeWindow); }));

    ASSERT_TRUE(windows->toggleMaximized(first.id()));
    // The window stays open through these steps, so its entry is read without a presence check.
    EXPECT_TRUE(waitUntil([&] { return listed(first.id())->state.maximized; }));
    ASSERT_TRUE(windows->minimize(first.id()));
    EXPECT_TRUE(waitUntil([&] { return listed(first.id())->state.hidden; }));
}

TEST_F(X11WindowLayerDesktopTest, CountsAndSwitchesDesktops) {
    // The count is changed by another program, so the layer has to learn of it from the X server
    // instead of from its own request.
    ASSERT_TRUE(desktop.run(QStringLiteral("wmctrl"), {QStringLiteral("-n"), QStringLiteral("6")}));
    ASSERT_TRUE(waitUntil([&] { return windows->desktops().count == 6; }));
    EXPECT_TRUE(waitUntil([&] { return changed(WindowLayerChange::desktopList); }));
    EXPECT_EQ(windows->desktops().current, 0u);

    changes.clear();
    // Desktops count from 0, so this is the fifth of the six.
    ASSERT_TRUE(windows->switchToDesktop(4));
    // Openbox may still report the current desktop it kept while the count changed: the switch
    // is seen once the desktop is current, and its change was reported too.
    EXPECT_TRUE(waitUntil([&] { return windows->desktops().current == 4u; }, host_test::desktopWaitBound));
    EXPECT_TRUE(waitUntil([&] { return changed(WindowLayerChange::currentDesktop); }));
    const auto listing = desktop.run(QStringLiteral("wmctrl"), {QStringLiteral("-d")});
    ASSERT_TRUE(listing);
    // A second opinion from outside the layer: wmctrl prints a line per desktop, starting with its
    // number and marking the current one with a star. value(4) gives an empty string if the line
    // is missing, which fails the check without an invalid access.
    EXPECT_TRUE(listing->split(QLatin1Char('\n')).value(4).startsWith(QStringLiteral("4  *")))
        << listing->toStdString();
}

}  // namespace
}  // namespace corvane
