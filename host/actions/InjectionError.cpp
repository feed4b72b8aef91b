/*
 * Turns a failed press into the texts shown to people and the code sent along with them. Both
 * message functions switch on the kind and fill fixed wording with the payload members, whose
 * meaning depends on that kind: the same member may hold a button's id, a shortcut's name or a
 * ready-made sentence. The code depends on the kind alone and comes from the enum's table in the
 * header. Nothing here changes the error, so the texts can be asked for in any order and as often
 * as needed.
 */
#include "host/actions/InjectionError.h"

namespace corvane {

namespace {

// Adds the quotes only; a quote inside the text is not escaped, so the result is for reading, not
// for parsing.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

// What a failed key event says after its first sentence: the route's own words, else where to
// look.
std::string routeDetail(const std::string& detail) {
    if (!detail.empty()) return detail;
    return "Check that the session's keyboard route (the Wayland virtual keyboard, the RemoteDesktop portal or "
           "X11/XTest) is available.";
}

}  // namespace

// Leaves out descriptions and response bodies, which can be long; only ids, names and the HTTP
// status are put in.
std::string InjectionError::shortMessage() const {
    const std::string n = std::to_string(number);
    // There is no default branch, so a compiler that checks enum switches can point out a case
    // added to the enum but not here.
    switch (kind) {
        case Case::buttonNotFound: return "Button " + quoted(text) + " not found";
        case Case::promptTooLarge: return "Prompt too large";
        case Case::browserError: return "Browser error";
        case Case::missingPrompt: return "No prompt for " + quoted(text);
        case Case::missingURL: return "No URL for " + quoted(text);
        case Case::missingBundleId: return "No app ID for " + quoted(text);
        case Case::appNotFound: return "App not found";
        case Case::launchFailed: return "App launch failed";
        case Case::missingShortcut: return "No shortcut for " + quoted(text);
        case Case::shortcutFailed: return "Shortcut " + quoted(text) + " failed";
        case Case::vscodeFocusFailed: return "VS Code focus failed";
        case Case::spaceSwitchFailed: return "Workspace switch failed";
        case Case::missingSystemAction: return "No system action for " + quoted(text);
        case Case::systemActionFailed: return "System action failed";
        case Case::missingKeystroke: return "No keystroke for " + quoted(text);
        case Case::invalidKeystroke: return "Invalid keystroke";
        case Case::missingHTTPURL: return "No HTTP URL for " + quoted(text);
        case Case::invalidHTTPURL: return "Invalid HTTP URL";
        case Case::restApiRequestFailed: return "API request failed";
        case Case::restApiNetworkError: return "API network error";
        case Case::restApiTimeout: return "API request timed out";
        // The only short message that uses the number: status 404 gives "API error: HTTP 404".
        case Case::restApiHTTPError: return "API error: HTTP " + n;
        case Case::restApiResponseTooLarge: return "API response too large";
        case Case::unresolvedSecret: return "Missing secret";
        case Case::aiNotConfigured: return "AI not configured";
        case Case::aiMissingPrompt: return "AI missing prompt";
        case Case::aiProviderError: return "AI provider error";
        case Case::aiScreenCaptureFailed: return "Screen capture failed";
        case Case::aiNoSelection: return "No text selected";
        // Names the action, held in the second text, and not the button, whose id is in the first.
        case Case::actionNotHostExecutable: return quoted(secondText) + " does not run on the computer";
        case Case::accessibilityDenied: return "Keyboard events unavailable";
        case Case::cooldownActive: return "Cooldown active";
        case Case::clipboardFailed: return "Clipboard failed";
        case Case::keystrokeFailed: return "Keystroke failed";
        case Case::eventCreationFailed: return "Keyboard event failed";
    }
    // Reached only if the kind holds a value that is no enumerator.
    return {};
}

std::string InjectionError::errorDescription() const {
    const std::string n = std::to_string(number);
    // Built ahead for the cases whose text is a button's id. The others ignore it, since their
    // text holds something else.
    const std::string button = "Button " + quoted(text);
    switch (kind) {
        case Case::buttonNotFound: return button + " not found in configuration. Reload config or check button ID.";
        // The limit is fixed wording and the number only reports the size, so a limit changed
        // where it is checked must be changed here too.
        case Case::promptTooLarge: return "Prompt is too large (" + n + " bytes). Maximum allowed is 100KB.";
        // The payload is the whole message here, so the creator of the error has to supply a
        // complete sentence.
        case Case::browserError: return text;
        case Case::missingPrompt: return button + " has action 'inject' but no prompt text configured.";
        case Case::missingURL: return button + " has action 'switchTab' but no URL pattern configured.";
        case Case::missingBundleId:
            return button + " has action 'launchApp' but no bundleId (the app's desktop-entry ID) configured.";
        case Case::appNotFound: return "Application with desktop-entry ID " + quoted(text) + " not found.";
        case Case::launchFailed: return "Failed to launch application: " + text;
        case Case::missingShortcut: return button + " has action 'runShortcut' but no shortcut name configured.";
        case Case::shortcutFailed:
            return "Shortcut " + quoted(text) + " failed to run. Check that the shortcut tool knows it.";
        case Case::vscodeFocusFailed: return "Failed to focus VS Code window: " + text;
        case Case::spaceSwitchFailed: return "Failed to switch workspace: " + text;
        case Case::missingSystemAction:
            return button + " has action 'systemAction' but no systemAction type configured.";
        case Case::systemActionFailed: return "System action failed: " + text;
        case Case::missingKeystroke: return button + " has action 'keystroke' but no keystroke combo configured.";
        case Case::invalidKeystroke:
            return "Invalid keystroke: " + text + ". Use format like 'cmd+z' or 'cmd+shift+4'.";
        case Case::missingHTTPURL: return button + " has action 'restApi' but no httpURL configured.";
        case Case::invalidHTTPURL:
            return button + " has invalid URL " + quoted(secondText) + ". Must be valid HTTP/HTTPS.";
        case Case::restApiRequestFailed: return "REST API request failed: " + text;
        // A sentence follows the payload, so a description that ends in a full stop would show
        // two.
        case Case::restApiNetworkError: return "Network error: " + text + ". Check your internet connection.";
        case Case::restApiTimeout: return "Request to " + quoted(text) + " timed out after " + n + " seconds.";
        // The payload is the response body: status 404 with body "no such item" gives "HTTP 404
        // error: no such item".
        case Case::restApiHTTPError: return "HTTP " + n + " error: " + text;
        // As with the prompt, the limit is part of the wording and is not computed from the
        // number.
        case Case::restApiResponseTooLarge: return "Response too large (" + n + " bytes). Maximum allowed is 1MB.";
        case Case::unresolvedSecret: return text;
        case Case::aiNotConfigured:
            return button + " uses action 'ai' but no ai: section in config. Add ai: with llm: provider and model.";
        case Case::aiMissingPrompt: return button + " uses action 'ai' but no prompt configured.";
        case Case::aiProviderError: return "AI provider error: " + text;
        case Case::aiScreenCaptureFailed: return "Screen capture failed: " + text;
        case Case::aiNoSelection:
            return button +
                   " uses context 'selection' but no text is selected. Highlight text in the active app, then tap the "
                   "button.";
        case Case::actionNotHostExecutable:
            return button + " uses the " + quoted(secondText) +
                   " action, which runs on the phone, not the computer. The app sent it to the computer by mistake "
                   "\u2014 this "
                   "is a "
                   "bug, not a configuration problem.";
        case Case::accessibilityDenied:
            // A given reason replaces the general sentence entirely, unlike the two keyboard
            // failures below, which put their detail after a fixed first sentence.
            if (!text.empty()) return text;
            return "Corvane Host cannot send keyboard events: it needs an X display with the XTest extension.";
        case Case::cooldownActive:
            return "Please wait before pressing another button. Cooldown is active to prevent double-taps.";
        case Case::clipboardFailed: return "Failed to copy text to clipboard. Try again.";
        case Case::keystrokeFailed: return "Failed to simulate keystrokes. " + routeDetail(text);
        case Case::eventCreationFailed: return "Failed to create keyboard event. " + routeDetail(text);
    }
    return {};
}

// Looks at the kind only, so two errors of one case share a code whatever their payload.
std::string_view InjectionError::errorCode() const { return codec::rawText(kind); }

// Carries the full description, not the short message, next to the code.
ResultDetail InjectionError::resultDetail() const { return {std::string(errorCode()), errorDescription()}; }

}  // namespace corvane
