/*
 * Checks the AppleScript text made for system actions, the paste route chosen for a window, and
 * the window, shell and lock actions of a Linux desktop. The script and paste tests compare plain
 * values without a desktop. The desktop tests share a fixture with four windows of two
 * applications: an action is run to its end on the event loop, and then the operations noted by
 * the simulated window layer, or the error sentence, are compared. GoogleTest builds the fixture
 * anew for each test, so the noted operations start empty.
 */
#include "host/platform/desktop/DesktopSystemActions.h"
#include "host/platform/desktop/ScriptedSystemActions.h"
#include "host/platform/desktop/SystemActionScript.h"
#include "host/platform/keyboard/PasteShortcut.h"
#include "host/platform/scripting/UnavailableScriptRunner.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/simulated/SimulatedClock.h"
#include "tests/host/support/simulated/SimulatedWindowLayer.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using host_test::run;

// Puts the command on its own line, eight spaces deep, inside the tell block. There is no newline
// at the end, and the comparison is exact, so a script that ended in one would fail.
std::string keyPressScript(const std::string& command) {
    return "    tell application \"System Events\"\n        " + command + "\n    end tell";
}

TEST(SystemActionScriptTest, GoldenScripts) {
    const std::vector<std::pair<SystemAction, std::string>> cases = {
        {SystemAction::missionControl, "key code 126 using control down"},
        {SystemAction::showDesktop, "key code 103"},
        {SystemAction::appExpose, "key code 125 using control down"},
        {SystemAction::launchpad, "key code 160"},
        {SystemAction::spotlight, "key code 49 using command down"},
        {SystemAction::lockScreen, "key code 12 using {control down, command down}"},
        {SystemAction::minimizeWindow, "key code 46 using command down"},
        {SystemAction::maximizeWindow, "key code 3 using {command down, control down}"},
        {SystemAction::closeWindow, "key code 13 using command down"},
        {SystemAction::nextWindow, "key code 50 using command down"},
        {SystemAction::previousWindow, "key code 50 using {command down, shift down}"},
    };
    for (const auto& [action, command] : cases) {
        // Names the action in a failure message, since the loop reports the same line for each of
        // them.
        SCOPED_TRACE(std::string(codec::rawText(action)));
        EXPECT_EQ(SystemActionScript::source(action), keyPressScript(command));
    }
    // Kept out of the table because it clicks a menu bar item instead of pressing a key, and so
    // has a nested block that keyPressScript cannot build.
    const std::string notificationCenter = SystemActionScript::source(SystemAction::notificationCenter);
    EXPECT_EQ(notificationCenter,
              "    tell application \"System Events\"\n"
              "        tell process \"ControlCenter\"\n"
              "            click menu bar item \"Clock\" of menu bar 1\n"
              "        end tell\n"
              "    end tell");
    // The five lines add up with their newlines: 37 + 37 + 54 + 17 + 12 = 157.
    EXPECT_EQ(notificationCenter.size(), 157u);
}

TEST(SystemActionScriptTest, WithoutAppleScriptEveryScriptedActionFailsSayingSo) {
    UnavailableScriptRunner scripts;
    ScriptedSystemActions actions(scripts);
    EXPECT_EQ(run(actions.perform(SystemAction::spotlight)).error(), "AppleScript is not available on Linux.");
}

TEST(PasteShortcutTest, TerminalsTakeShiftAndTheXtermFamilyTheSelection) {
    using Route = PasteShortcut::PasteRoute;
    // A route names where the text is taken from and the keys to press. The first two share source
    // and key and differ by shift; the third changes both the source and the key.
    const Route plain{Route::Source::clipboard, {9, ModifierFlag::control}};
    const Route terminal{Route::Source::clipboard, {9, ModifierFlag::control | ModifierFlag::shift}};
    const Route selection{Route::Source::selection, {PasteShortcut::insertKeyCode, ModifierFlag::shift}};
    // No window at all falls back to the plain route. The terminal rows fill different name
    // fields: org.gnome.Terminal stands alone in the second one, while the others leave that
    // empty, so a match in either place has to be enough.
    const std::vector<std::pair<std::optional<DesktopWindow>, Route>> cases = {
        {std::nullopt, plain},
        {DesktopWindow{1, "", "code", "Code", "main.cpp"}, plain},
        {DesktopWindow{1, "org.gnome.Terminal", "", "", ""}, terminal},
        {DesktopWindow{1, "", "konsole", "Konsole", ""}, terminal},
        {DesktopWindow{1, "", "Alacritty", "Alacritty", ""}, terminal},
        {DesktopWindow{1, "", "xterm", "XTerm", ""}, selection},
        {DesktopWindow{1, "", "uxterm", "UXTerm", ""}, selection},
        {DesktopWindow{1, "", "urxvt", "URxvt", ""}, selection},
        {DesktopWindow{1, "", "st-256color", "st-256color", ""}, selection},
        // Names are compared whole.
        {DesktopWindow{1, "", "stmail", "Stmail", ""}, plain},
    };
    for (const auto& [window, route] : cases)
        EXPECT_EQ(PasteShortcut::forWindow(window), route) << (window ? window->className : "no window");
}

class DesktopSystemActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The xterm window lies between those of the other application, so cycling has something
        // to skip, and the active window is neither the first nor the last of its own.
        windows.setWindows({{10, "", "code", "Code", "a"},
                            {11, "", "xterm", "XTerm", "shell"},
                            {12, "", "code", "Code", "b"},
                            {13, "", "code", "Code", "c"}});
        windows.setActive(12);
    }
    std::expected<void, std::string> perform(SystemAction action) { return run(actions.perform(action)); }

    SimulatedWindowLayer windows;
    SimulatedClock clock;
    // Declared after the window layer and the clock because it is built from them. The locker
    // command is "true", which ends with status 0 and does nothing, so a successful lock can be
    // tested without locking the machine.
    DesktopSystemActions actions{windows, clock, {QStringLiteral("true")}};
};

TEST_F(DesktopSystemActionsTest, WindowActionsActOnTheActiveWindow) {
    EXPECT_TRUE(perform(SystemAction::closeWindow));
    EXPECT_TRUE(perform(SystemAction::minimizeWindow));
    EXPECT_TRUE(perform(SystemAction::maximizeWindow));
    // Pressed twice: the first press shows the desktop and the second brings the windows back,
    // which the list below expects as "on" and then "off".
    EXPECT_TRUE(perform(SystemAction::showDesktop));
    EXPECT_TRUE(perform(SystemAction::showDesktop));
    EXPECT_EQ(windows.operations(), (std::vector<std::string>{"close 12", "minimize 12", "toggleMaximized 12",
                                                              "showDesktop on", "showDesktop off"}));
    // Without an active window the action fails; it does not pick another window to close.
    windows.setActive(std::nullopt);
    EXPECT_EQ(perform(SystemAction::closeWindow).error(), "No window is active.");
}

// Without a window manager nobody acts on the request: the press fails with the reason.
TEST_F(DesktopSystemActionsTest, ShowDesktopFailsWithTheReasonWhenTheDesktopCannotBeShown) {
    windows.setShowingDesktopUnavailable("No window manager runs on this display, so there is no desktop to show.");
    EXPECT_EQ(perform(SystemAction::showDesktop).error(),
              "No window manager runs on this display, so there is no desktop to show.");
    // The failed request must not be noted as an operation.
    EXPECT_TRUE(windows.operations().empty());
}

TEST_F(DesktopSystemActionsTest, NextAndPreviousCycleThroughTheApplicationsWindows) {
    // The application's windows are 10, 12 and 13. From 12 the next is 13, then the end wraps
    // round to 10, passing over 11; the previous one from 10 wraps back to 13. Each step starts
    // from the window the last one activated.
    EXPECT_TRUE(perform(SystemAction::nextWindow));
    EXPECT_TRUE(perform(SystemAction::nextWindow));
    EXPECT_TRUE(perform(SystemAction::previousWindow));
    EXPECT_EQ(windows.operations(), (std::vector<std::string>{"activate 13", "activate 10", "activate 13"}));
}

TEST_F(DesktopSystemActionsTest, ShellActionsHaveNoEquivalent) {
    for (const auto action : {SystemAction::missionControl, SystemAction::appExpose, SystemAction::launchpad,
                              SystemAction::spotlight, SystemAction::notificationCenter}) {
        EXPECT_EQ(perform(action).error(), std::string(codec::rawText(action)) + " is not available on this desktop.");
    }
}

TEST_F(DesktopSystemActionsTest, TheScreenCountsAsLockedOnlyWhenTheLockerSaysSo) {
    EXPECT_TRUE(perform(SystemAction::lockScreen));
    // The reason comes from the locker's error output where there is some, without its final
    // newline; a silent failure gives the exit status instead, and a program that cannot be
    // started has a sentence of its own.
    const std::vector<std::pair<QStringList, std::string>> failures = {
        {{"sh", "-c", "echo 'Could not lock session: No session' >&2; exit 1"},
         "The screen could not be locked: Could not lock session: No session"},
        {{"false"}, "The screen could not be locked: the locker ended with status 1"},
        {{"/nonexistent/locker"}, "The screen locker could not be started."},
    };
    for (const auto& [command, sentence] : failures) {
        DesktopSystemActions locker(windows, clock, command);
        EXPECT_EQ(run(locker.perform(SystemAction::lockScreen)).error(), sentence) << command.join(' ').toStdString();
    }
}

}  // namespace
}  // namespace corvane
