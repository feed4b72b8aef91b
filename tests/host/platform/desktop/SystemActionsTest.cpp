#include "host/platform/desktop/DesktopSystemActions.h"
#include "host/platform/desktop/ScriptedSystemActions.h"
#include "host/platform/desktop/SystemActionScript.h"
#include "host/platform/keyboard/PasteShortcut.h"
#include "host/platform/scripting/UnavailableScriptRunner.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/simulated/SimulatedWindowLayer.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using host_test::run;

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
        SCOPED_TRACE(std::string(codec::rawText(action)));
        EXPECT_EQ(SystemActionScript::source(action), keyPressScript(command));
    }
    const std::string notificationCenter = SystemActionScript::source(SystemAction::notificationCenter);
    EXPECT_EQ(notificationCenter,
              "    tell application \"System Events\"\n"
              "        tell process \"ControlCenter\"\n"
              "            click menu bar item \"Clock\" of menu bar 1\n"
              "        end tell\n"
              "    end tell");
    EXPECT_EQ(notificationCenter.size(), 157u);
}

TEST(SystemActionScriptTest, WithoutAppleScriptEveryScriptedActionFailsSayingSo) {
    UnavailableScriptRunner scripts;
    ScriptedSystemActions actions(scripts);
    EXPECT_EQ(run(actions.perform(SystemAction::spotlight)).error(), "AppleScript is not available on Linux.");
}

TEST(PasteShortcutTest, TerminalsTakeShift) {
    const KeyCombination plain{9, ModifierFlag::control};
    const KeyCombination terminal{9, ModifierFlag::control | ModifierFlag::shift};
    EXPECT_EQ(PasteShortcut::forWindow(std::nullopt), plain);
    EXPECT_EQ(PasteShortcut::forWindow(DesktopWindow{1, "", "code", "Code", "main.cpp"}), plain);
    EXPECT_EQ(PasteShortcut::forWindow(DesktopWindow{1, "org.gnome.Terminal", "", "", ""}), terminal);
    EXPECT_EQ(PasteShortcut::forWindow(DesktopWindow{1, "", "konsole", "Konsole", ""}), terminal);
    EXPECT_EQ(PasteShortcut::forWindow(DesktopWindow{1, "", "Alacritty", "Alacritty", ""}), terminal);
    // Names are compared whole.
    EXPECT_EQ(PasteShortcut::forWindow(DesktopWindow{1, "", "stmail", "Stmail", ""}), plain);
}

class DesktopSystemActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        windows.setWindows({{10, "", "code", "Code", "a"},
                            {11, "", "xterm", "XTerm", "shell"},
                            {12, "", "code", "Code", "b"},
                            {13, "", "code", "Code", "c"}});
        windows.setActive(12);
    }
    std::expected<void, std::string> perform(SystemAction action) { return run(actions.perform(action)); }

    SimulatedWindowLayer windows;
    DesktopSystemActions actions{windows, {QStringLiteral("true")}};
};

TEST_F(DesktopSystemActionsTest, WindowActionsActOnTheActiveWindow) {
    EXPECT_TRUE(perform(SystemAction::closeWindow));
    EXPECT_TRUE(perform(SystemAction::minimizeWindow));
    EXPECT_TRUE(perform(SystemAction::maximizeWindow));
    EXPECT_TRUE(perform(SystemAction::showDesktop));
    EXPECT_TRUE(perform(SystemAction::showDesktop));
    EXPECT_EQ(windows.operations(), (std::vector<std::string>{"close 12", "minimize 12", "toggleMaximized 12",
                                                              "showDesktop on", "showDesktop off"}));
    windows.setActive(std::nullopt);
    EXPECT_EQ(perform(SystemAction::closeWindow).error(), "No window is active.");
}

TEST_F(DesktopSystemActionsTest, NextAndPreviousCycleThroughTheApplicationsWindows) {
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
    EXPECT_TRUE(perform(SystemAction::lockScreen));
    DesktopSystemActions noLocker(windows, {QStringLiteral("/nonexistent/locker")});
    EXPECT_EQ(run(noLocker.perform(SystemAction::lockScreen)).error(), "The screen locker could not be started.");
}

}  // namespace
}  // namespace corvane
