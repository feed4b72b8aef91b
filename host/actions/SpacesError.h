/*
 * An error value for a failed workspace switch, made by one of two factories and put into words by
 * describe. The kind decides which other field has a meaning; the factories leave the unused one
 * at 0 or empty, so equal failures compare equal.
 */
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// Why the desktop could not be switched to another workspace.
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
                // For number 0 the text begins "Invalid workspace number: 0."
                return "Invalid workspace number: " + std::to_string(number) + ". Workspaces are numbered from 1.";
            case Case::switchFailed:
                return "Failed to switch workspace: " + message +
                       ". Make sure the window manager lets other programs switch workspaces (EWMH).";
        }
        // Reached only if kind holds a value outside the enumeration.
        return {};
    }
};

}  // namespace corvane
