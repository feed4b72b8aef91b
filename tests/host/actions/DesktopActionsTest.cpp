/*
 * Runs the button actions for applications, folders, browser tabs, shortcuts and system commands
 * against simulated services. Each action is a coroutine that run drives to its end, giving
 * success or an InjectionError. The simulated services record what they were asked to do and can
 * be told to fail, so a test checks the request, the error the button press ends with, and what
 * the user or the log is told. A refused press must leave the service's record untouched.
 */
#include "host/actions/ApplicationActions.h"
#include "host/actions/ShortcutAction.h"
#include "host/actions/SystemActionExecutor.h"
#include "host/actions/TabSwitchAction.h"
#include "host/platform/desktop/ScriptedSystemActions.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedApplicationLauncher.h"
#include "tests/host/support/simulated/SimulatedBrowserTabSwitching.h"
#include "tests/host/support/simulated/SimulatedDesktopOpener.h"
#include "tests/host/support/simulated/SimulatedNotifications.h"
#include "tests/host/support/simulated/SimulatedScriptRunner.h"
#include "tests/host/support/simulated/SimulatedShortcutRunner.h"

#include <gtest/gtest.h>
#include <QtCore/QTemporaryDir>

namespace corvane {
namespace {

using host_test::run;

TEST(ApplicationActionsTest, LaunchesOrReportsWhatFailed) {
    SimulatedApplicationLauncher launcher;
    SimulatedDesktopOpener opener;
    ApplicationActions actions(launcher, opener);
    launcher.install("org.example.Editor");
    // Installed but unable to start, so the lookup succeeds and only the launch fails. This
    // separates launchFailed from the appNotFound of an unknown identifier.
    launcher.install("org.example.Broken");
    launcher.failLaunch("org.example.Broken", "Failed to execute child process");

    EXPECT_TRUE(run(actions.executeLaunchApp("org.example.Editor")));
    EXPECT_EQ(launcher.launched(), std::vector<std::string>{"org.example.Editor"});

    host_test::LogCapture log;
    EXPECT_EQ(run(actions.executeLaunchApp("org.example.Missing")).error(),
              InjectionError::appNotFound("org.example.Missing"));
    EXPECT_TRUE(log.contains("App not found: org.example.Missing"));
    // The launcher's own message is carried unchanged into the error.
    EXPECT_EQ(run(actions.executeLaunchApp("org.example.Broken")).error(),
              InjectionError::launchFailed("Failed to execute child process"));
}

TEST(ApplicationActionsTest, OpensExistingFoldersOnly) {
    SimulatedApplicationLauncher launcher;
    SimulatedDesktopOpener opener;
    ApplicationActions actions(launcher, opener);
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString();

    EXPECT_TRUE(run(actions.openFolder(path)));
    EXPECT_EQ(opener.openedPaths(), std::vector<std::string>{path});

    // Three ways of not being an existing folder: a missing path, a tilde, which is not expanded
    // to the home folder, and an empty string. Each error names the path exactly as it was given.
    for (const std::string& missing : {path + "/deleted", std::string("~"), std::string()}) {
        EXPECT_EQ(run(actions.openFolder(missing)).error(), InjectionError::appNotFound(missing));
    }
    // Still only the first folder, so the refused paths never reached the opener.
    EXPECT_EQ(opener.openedPaths().size(), 1u);

    // The desktop found nothing to open it with: the press fails, saying so.
    opener.setFailure("no application to open it with was found");
    // The folder exists, so this passes the check for a missing folder and the failure comes from
    // the opener. Its text becomes the launchFailed message.
    EXPECT_EQ(run(actions.openFolder(path)).error(),
              InjectionError::launchFailed("no application to open it with was found"));
}

class TabSwitchActionTest : public ::testing::Test {
protected:
    // An absent match leaves urlMatch unset. The id "tab" matters because missingURL reports the
    // button by it.
    ButtonConfig tabButton(std::optional<std::string> url, std::optional<std::string> match = std::nullopt) {
        ButtonConfig button;
        button.id = "tab";
        button.action = "switchTab";
        button.url = std::move(url);
        button.urlMatch = std::move(match);
        return button;
    }

    SimulatedBrowserTabSwitching tabs;
    SimulatedNotifications notifications;
    // Holds on to the two simulated services, so it is declared after them.
    TabSwitchAction action{tabs, notifications};
};

TEST_F(TabSwitchActionTest, SearchesAndTellsTheUser) {
    EXPECT_TRUE(run(action.executeSwitchTab(tabButton("github.com/pulls", "startsWith"))));
    // "Exact" is not taken as a match mode here: the search recorded below is a contains, the same
    // as for a button naming no mode it knows.
    EXPECT_TRUE(run(action.executeSwitchTab(tabButton("mail", "Exact"))));
    EXPECT_EQ(tabs.switches(),
              (std::vector<std::string>{"pattern startsWith github.com/pulls", "pattern contains mail"}));
    // The first press shows two notifications, one before the search and one with its result, so
    // entries 0 and 1 both belong to github.com/pulls.
    EXPECT_EQ(notifications.shown().front(), (SimulatedNotifications::Shown{"Searching for tab", "github.com/pulls"}));
    EXPECT_EQ(notifications.shown()[1], (SimulatedNotifications::Shown{"Tab Found", "Switched to github.com/pulls"}));
}

TEST_F(TabSwitchActionTest, NotFoundIsABrowserErrorAfterItsNotification) {
    tabs.setFailure(BrowserError::tabNotFound("mail"));
    // The same sentence serves twice: as the text of the error and as the body of the last
    // notification.
    const std::string description = "No tab found matching 'mail' in Chromium or Chrome.";
    EXPECT_EQ(run(action.executeSwitchTab(tabButton("mail"))).error(), InjectionError::browserError(description));
    EXPECT_EQ(notifications.shown().back(), (SimulatedNotifications::Shown{"Tab Not Found", description}));
}

TEST_F(TabSwitchActionTest, NeedsAPatternAndSurvivesNotificationFailures) {
    // An empty pattern is treated like a missing one and is refused before any search starts.
    EXPECT_EQ(run(action.executeSwitchTab(tabButton(""))).error(), InjectionError::missingURL("tab"));
    EXPECT_TRUE(tabs.switches().empty());

    host_test::LogCapture log;
    // Notifications are a courtesy: when showing one fails, the failure is logged and the tab
    // switch still counts as a success.
    notifications.setShowFailure("no notification service");
    EXPECT_TRUE(run(action.executeSwitchTab(tabButton("mail"))));
    EXPECT_TRUE(log.contains("Failed to show notification: no notification service"));
}

TEST(ShortcutActionTest, MapsEveryEndOfARun) {
    SimulatedShortcutRunner runner;
    ShortcutAction action(runner);
    ButtonConfig button;
    button.id = "sc";
    button.shortcut = "Morning routine";
    button.target = "phone";  // runs on the host all the same

    EXPECT_TRUE(run(action.executeRunShortcut(button)));
    EXPECT_EQ(runner.names(), std::vector<std::string>{"Morning routine"});

    host_test::LogCapture log;
    // Whatever way the run fails, the press ends in the same error, which carries the shortcut's
    // name. The reason, "boom", goes to the log instead.
    for (const auto outcome :
         {ShortcutRun::Outcome::notStarted, ShortcutRun::Outcome::failed, ShortcutRun::Outcome::timedOut}) {
        runner.setAnswer({outcome, 1, "boom"});
        EXPECT_EQ(run(action.executeRunShortcut(button)).error(), InjectionError::shortcutFailed("Morning routine"));
    }
    EXPECT_TRUE(log.contains("Shortcut 'Morning routine' failed: boom"));

    // Without any error text the log line falls back to "Unknown error", so it never ends in
    // nothing after the colon.
    runner.setAnswer({ShortcutRun::Outcome::failed, 1, ""});
    EXPECT_FALSE(run(action.executeRunShortcut(button)));
    EXPECT_TRUE(log.contains("Shortcut 'Morning routine' failed: Unknown error"));

    // With no shortcut name to report, the error identifies the button by its id, "sc".
    button.shortcut.reset();
    EXPECT_EQ(run(action.executeRunShortcut(button)).error(), InjectionError::missingShortcut("sc"));
}

TEST(SystemActionExecutorTest, RunsTheActionsScriptAndReportsItsError) {
    SimulatedScriptRunner scripts;
    // The scripted implementation is used as it is and only the runner beneath it is simulated, so
    // the test sees the very text that would be run.
    ScriptedSystemActions systemActions(scripts);
    SystemActionExecutor executor(systemActions);

    EXPECT_TRUE(run(executor.executeSystemAction(SystemAction::spotlight)));
    ASSERT_EQ(scripts.scripts().size(), 1u);
    // Compared character by character, so the indentation and line breaks of the script count too.
    EXPECT_EQ(scripts.scripts().front(),
              "    tell application \"System Events\"\n        key code 49 using command down\n    end tell");

    host_test::LogCapture log;
    // The answer stays in force for later scripts, so both actions below meet the same failure.
    scripts.setAnswer(std::unexpected(std::string("Not authorized to send Apple events")));
    EXPECT_EQ(run(executor.executeSystemAction(SystemAction::closeWindow)).error(),
              InjectionError::systemActionFailed("Not authorized to send Apple events"));
    EXPECT_TRUE(log.contains("System action failed: Not authorized to send Apple events"));

    // Clearing is needed because closeWindow has just logged this very message. notificationCenter
    // returns the same kind of error but writes no such line.
    log.clear();
    EXPECT_EQ(run(executor.executeSystemAction(SystemAction::notificationCenter)).error(),
              InjectionError::systemActionFailed("Not authorized to send Apple events"));
    EXPECT_FALSE(log.contains("System action failed"));
}

}  // namespace
}  // namespace corvane
