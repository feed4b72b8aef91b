#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// Why the desktop could not be switched to another Space.
struct SpacesError {
    enum class Case { invalidSpaceNumber, switchFailed };

    Case kind = Case::switchFailed;
    std::int64_t number = 0;  // invalidSpaceNumber
    std::string message{};    // switchFailed

    static SpacesError invalidSpaceNumber(std::int64_t number) { return {Case::invalidSpaceNumber, number, {}}; }
    static SpacesError switchFailed(std::string message) { return {Case::switchFailed, 0, std::move(message)}; }

    bool operator==(const SpacesError&) const = default;

    std::string describe() const {
        switch (kind) {
            case Case::invalidSpaceNumber:
                return "Invalid space number: " + std::to_string(number) +
                       ". Only spaces 1-9 are supported via keyboard shortcuts.";
            case Case::switchFailed:
                return "Failed to switch space: " + message +
                       ". Make sure 'Switch to Desktop N' shortcuts are enabled in System Settings \u2192 Keyboard "
                       "\u2192 Keyboard Shortcuts \u2192 Mission Control.";
        }
        return {};
    }
};

}  // namespace corvane
