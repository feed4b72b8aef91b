/*
 * Drives LiveItemActions against simulated services to check which call a listed item leads to and
 * how a service's error comes back as an InjectionError. Tabs, windows and workspaces each have
 * their own service, while dock items go through ApplicationActions to the launcher or the opener.
 * The simulations record their calls and fail when told to.
 */
#include "host/actions/ApplicationActions.h"
#include "host/actions/LiveItemActions.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/simulated/SimulatedApplicationLauncher.h"
#include "tests/host/support/simulated/SimulatedBrowserTabSwitching.h"
#include "tests/host/support/simulated/SimulatedDesktopOpener.h"
#include "tests/host/support/simulated/SimulatedSpaceSwitching.h"
#include "tests/host/support/simulated/SimulatedVSCodeWindowFocusing.h"

#include <gtest/gtest.h>
#include <QtCore/QTemporaryDir>

namespace corvane {
namespace {

using host_test::run;

// Members are built in the order of declaration, so the services stand before ApplicationActions
// and that before LiveItemActions, which takes it. GoogleTest makes a new fixture for each test,
// so records and set failures do not carry over.
class LiveItemActionsTest : public ::testing::Test {
protected:
    SimulatedBrowserTabSwitching tabs;
    SimulatedVSCodeWindowFocusing vscode;
    SimulatedSpaceSwitching spaces;
    SimulatedApplicationLauncher launcher;
    SimulatedDesktopOpener opener;
    ApplicationActions applications{launcher, opener};
    LiveItemActions actions{tabs, vscode, spaces, applications};
};

TEST_F(LiveItemActionsTest, TabsByTheirListedPosition) {
    BrowserTab tab{"safari-1-3", "https://a.test", "A", std::nullopt, 1, 3, "Safari"};
    EXPECT_TRUE(run(actions.switchToTab(tab)));
    tab.browser = "Google Chrome";
    tabs.setFailure(BrowserError::tabNotFound("Tab at window 1, tab 3"));
    // The error holds the whole description of the BrowserError, not just the position it was made
    // with.
    EXPECT_EQ(run(actions.switchToTab(tab)).error(),
              InjectionError::browserError("No tab found matching 'Tab at window 1, tab 3' in Chromium or Chrome."));
    // The failed switch is recorded as well. The call carries the browser's name, window 1 and tab
    // 3, not the tab's ID or URL.
    EXPECT_EQ(tabs.switches(), (std::vector<std::string>{"index Safari 1 3", "index Google Chrome 1 3"}));
}

TEST_F(LiveItemActionsTest, VSCodeWindowsAndSpacesWrapTheirErrors) {
    EXPECT_TRUE(run(actions.focusWindow({"vscode-0", "corvane — main.cpp", "corvane", 0, "/src/corvane"})));
    // The window is looked for by project name and path; its title is not part of the call.
    EXPECT_EQ(vscode.focused(), std::vector<std::string>{"corvane @ /src/corvane"});
    vscode.setFailure(VSCodeError::notRunning());
    EXPECT_EQ(run(actions.focusWindow({"vscode-0", "t", "p", 0, std::nullopt})).error(),
              InjectionError::vscodeFocusFailed("VS Code is not running."));

    spaces.setFailure(SpacesError::invalidSpaceNumber(12));
    EXPECT_EQ(run(actions.switchToSpace({"space-12", 12, "Twelve"})).error(),
              InjectionError::spaceSwitchFailed("Invalid workspace number: 12. Workspaces are numbered from 1."));
    // The request for workspace 12 reached the service before it failed, so the number is not
    // refused beforehand.
    EXPECT_EQ(spaces.switched(), std::vector<std::int64_t>{12});
}

TEST_F(LiveItemActionsTest, DockItemsOpenTheirFolderOrLaunchTheirApplication) {
    launcher.install("org.gnome.Calculator");
    EXPECT_TRUE(run(actions.openDockItem({"org.gnome.Calculator", "Calculator", "org.gnome.Calculator"})));
    EXPECT_EQ(launcher.launched(), std::vector<std::string>{"org.gnome.Calculator"});

    QTemporaryDir trash;
    // The item above had no folderPath and was launched as an application. Setting the path makes
    // the same call open the folder instead.
    DockApp folder{"trash", "Trash", "trash"};
    folder.folderPath = trash.path().toStdString();
    EXPECT_TRUE(run(actions.openDockItem(folder)));
    EXPECT_EQ(opener.openedPaths(), std::vector<std::string>{folder.folderPath.value()});

    folder.folderPath = trash.path().toStdString() + "/deleted";
    // A folder that does not exist gives appNotFound with the path where an application's ID would
    // stand. There is no fallback to launching "trash", so the launcher's count stays at 1.
    EXPECT_EQ(run(actions.openDockItem(folder)).error(), InjectionError::appNotFound(*folder.folderPath));
    EXPECT_EQ(launcher.launched().size(), 1u);
}

}  // namespace
}  // namespace corvane
