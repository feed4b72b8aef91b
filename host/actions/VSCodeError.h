/*
 * Describes a failed attempt to focus a window as a case plus the detail that case needs, built by
 * the named factories and turned into a sentence for display.
 */
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// Why a VS Code window could not be brought to the front.
struct VSCodeError {
    enum class Case { windowNotFound, appleScriptFailed, notRunning };

    Case kind = Case::notRunning;
    std::int64_t windowIndex = 0;  // windowNotFound
    std::string message{};         // appleScriptFailed

    static VSCodeError windowNotFound(std::int64_t index) { return {Case::windowNotFound, index, {}}; }
    // Also used for failures of the command-line tool and of the window manager, with the cause in
    // the message.
    static VSCodeError appleScriptFailed(std::string message) {
        return {Case::appleScriptFailed, 0, std::move(message)};
    }
    static VSCodeError notRunning() { return {Case::notRunning}; }

    // Compares all the fields; the factories leave unused ones at fixed values, so equal failures
    // compare equal.
    bool operator==(const VSCodeError&) const = default;

    std::string describe() const {
        switch (kind) {
            case Case::windowNotFound: return "VS Code window " + std::to_string(windowIndex) + " not found.";
            case Case::appleScriptFailed: return "VS Code automation failed: " + message;
            case Case::notRunning: return "VS Code is not running.";
        }
        return {};
    }
};

}  // namespace corvane
