/*
 * Builds the AppleScript text for one system action; running it is left to the caller. A key press
 * is looked up as a bare command and then wrapped in a System Events tell block. The notification
 * centre takes a path of its own, since it needs a click inside another process's menu bar.
 */
#include "host/platform/desktop/SystemActionScript.h"

#include <string_view>

namespace corvane::SystemActionScript {

namespace {

std::string_view keyPressCommand(SystemAction action) {
    switch (action) {
        case SystemAction::missionControl: return "key code 126 using control down";
        case SystemAction::showDesktop: return "key code 103";
        case SystemAction::appExpose: return "key code 125 using control down";
        case SystemAction::launchpad: return "key code 160";
        case SystemAction::spotlight: return "key code 49 using command down";
        case SystemAction::lockScreen: return "key code 12 using {control down, command down}";
        case SystemAction::minimizeWindow: return "key code 46 using command down";
        case SystemAction::maximizeWindow: return "key code 3 using {command down, control down}";
        case SystemAction::closeWindow: return "key code 13 using command down";
        case SystemAction::nextWindow: return "key code 50 using command down";
        case SystemAction::previousWindow: return "key code 50 using {command down, shift down}";
        // source() answers this action before it looks up a key, so the empty result below never
        // reaches a script for it.
        case SystemAction::notificationCenter: break;
    }
    return {};
}

}  // namespace

std::string source(SystemAction action) {
    if (action == SystemAction::notificationCenter) {
        return "    tell application \"System Events\"\n"
               "        tell process \"ControlCenter\"\n"
               "            click menu bar item \"Clock\" of menu bar 1\n"
               "        end tell\n"
               "    end tell";
    }
    // For showDesktop this gives three lines: the tell line, "key code 103" indented by eight
    // spaces, and "end tell".
    return "    tell application \"System Events\"\n        " + std::string(keyPressCommand(action)) + "\n    end tell";
}

}  // namespace corvane::SystemActionScript
