/*
 * Describes why switching tabs failed, as a kind plus a text whose meaning depends on that kind.
 * The factory functions pair the two, and describe() turns them into a sentence for display.
 */
#pragma once

#include <string>

namespace corvane {

// Why a browser tab could not be switched to.
struct BrowserError {
    enum class Case { tabNotFound, appleScriptFailed, noBrowserRunning, noWindowsOpen };

    Case kind = Case::tabNotFound;
    // The pattern or position for tabNotFound, the message for appleScriptFailed.
    std::string text{};

    static BrowserError tabNotFound(std::string what) { return {Case::tabNotFound, std::move(what)}; }
    static BrowserError appleScriptFailed(std::string message) { return {Case::appleScriptFailed, std::move(message)}; }
    // The text stays empty here and in noWindowsOpen, and describe() does not read it for these
    // two kinds.
    static BrowserError noBrowserRunning() { return {Case::noBrowserRunning}; }
    static BrowserError noWindowsOpen() { return {Case::noWindowsOpen}; }

    // Compares the text as well as the kind, so two tabNotFound errors for different patterns are
    // unequal.
    bool operator==(const BrowserError&) const = default;

    std::string describe() const {
        switch (kind) {
            case Case::tabNotFound: return "No tab found matching '" + text + "' in Chromium or Chrome.";
            case Case::appleScriptFailed: return "Browser automation failed: " + text;
            case Case::noBrowserRunning:
                return "No browser can be reached. Start Chromium or Chrome with its remote debugging port first.";
            case Case::noWindowsOpen: return "No browser windows are open.";
        }
        // Reached only when kind holds a value outside the enumeration.
        return {};
    }
};

}  // namespace corvane
