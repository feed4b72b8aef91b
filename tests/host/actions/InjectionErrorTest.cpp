/*
 * Checks the wording and codes that InjectionError gives for the failures in a shared table. Each
 * row pairs an error built by its factory with the short message, description and code expected of
 * it; the first test walks the table, compares the accessors and collects the kinds it has met.
 * The second test passes markup, quotes and an empty payload to see that they reach the texts as
 * they are. Expected texts are written out in full, so rewording a message means changing its row
 * here too.
 */
#include "host/actions/InjectionError.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace corvane {
namespace {

// One row of the table: an error and the three texts it must give. Rows are filled by position,
// and the test's structured binding unpacks them by position, so a new order of fields has to be
// carried into both. The compiler would not notice two swapped texts, since all three are strings.
struct ErrorTexts {
    InjectionError error;
    std::string shortMessage;
    std::string description;
    std::string code;
};

// Builds the table on the first call and returns the same one by reference after that. As a
// function-local static it is made when a test first asks for it, not while global objects are
// being set up.
const std::vector<ErrorTexts>& everyCase() {
    using E = InjectionError;
    // The 37 rows cover 35 kinds: accessibilityDenied and keystrokeFailed each appear twice,
    // without a detail and with one. The detail works differently in the two. For
    // accessibilityDenied it becomes the whole description, while for keystrokeFailed it replaces
    // only the hint that follows "Failed to simulate keystrokes." The short message and the code
    // stay the same within each pair.
    static const std::vector<ErrorTexts> cases = {
        {E::buttonNotFound("b1"), "Button 'b1' not found",
         "Button 'b1' not found in configuration. Reload config or check button ID.", "button_not_found"},
        {E::promptTooLarge(100001), "Prompt too large", "Prompt is too large (100001 bytes). Maximum allowed is 100KB.",
         "prompt_too_large"},
        {E::browserError("No tab here."), "Browser error", "No tab here.", "browser_error"},
        {E::missingPrompt("b1"), "No prompt for 'b1'", "Button 'b1' has action 'inject' but no prompt text configured.",
         "missing_prompt"},
        {E::missingURL("b1"), "No URL for 'b1'", "Button 'b1' has action 'switchTab' but no URL pattern configured.",
         "missing_url"},
        {E::missingBundleId("b1"), "No app ID for 'b1'",
         "Button 'b1' has action 'launchApp' but no bundleId (the app's desktop-entry ID) configured.",
         "missing_bundle_id"},
        {E::appNotFound("/gone/folder"), "App not found", "Application with desktop-entry ID '/gone/folder' not found.",
         "app_not_found"},
        {E::launchFailed("no exec"), "App launch failed", "Failed to launch application: no exec", "launch_failed"},
        {E::missingShortcut("b1"), "No shortcut for 'b1'",
         "Button 'b1' has action 'runShortcut' but no shortcut name configured.", "missing_shortcut"},
        {E::shortcutFailed("Morning"), "Shortcut 'Morning' failed",
         "Shortcut 'Morning' failed to run. Check that the shortcut tool knows it.", "shortcut_failed"},
        {E::vscodeFocusFailed("gone"), "VS Code focus failed", "Failed to focus VS Code window: gone",
         "vscode_focus_failed"},
        {E::spaceSwitchFailed("no"), "Workspace switch failed", "Failed to switch workspace: no",
         "space_switch_failed"},
        {E::missingSystemAction("b1"), "No system action for 'b1'",
         "Button 'b1' has action 'systemAction' but no systemAction type configured.", "missing_system_action"},
        {E::systemActionFailed("denied"), "System action failed", "System action failed: denied",
         "system_action_failed"},
        {E::missingKeystroke("b1"), "No keystroke for 'b1'",
         "Button 'b1' has action 'keystroke' but no keystroke combo configured.", "missing_keystroke"},
        {E::invalidKeystroke("unknown key 'cmd'"), "Invalid keystroke",
         "Invalid keystroke: unknown key 'cmd'. Use format like 'cmd+z' or 'cmd+shift+4'.", "invalid_keystroke"},
        {E::missingHTTPURL("b1"), "No HTTP URL for 'b1'", "Button 'b1' has action 'restApi' but no httpURL configured.",
         "missing_http_url"},
        {E::invalidHTTPURL("b1", "ht tp://x"), "Invalid HTTP URL",
         "Button 'b1' has invalid URL 'ht tp://x'. Must be valid HTTP/HTTPS.", "invalid_http_url"},
        {E::restApiRequestFailed("Invalid HTTP method: TRACE"), "API request failed",
         "REST API request failed: Invalid HTTP method: TRACE", "rest_api_request_failed"},
        {E::restApiNetworkError("refused"), "API network error",
         "Network error: refused. Check your internet connection.", "rest_api_network_error"},
        {E::restApiTimeout("https://example.test/a", 30), "API request timed out",
         "Request to 'https://example.test/a' timed out after 30 seconds.", "rest_api_timeout"},
        {E::restApiHTTPError(404, "not here"), "API error: HTTP 404", "HTTP 404 error: not here",
         "rest_api_http_error"},
        {E::restApiResponseTooLarge(2000000), "API response too large",
         "Response too large (2000000 bytes). Maximum allowed is 1MB.", "rest_api_response_too_large"},
        {E::unresolvedSecret(""), "Missing secret", "", "unresolved_secret"},
        {E::aiNotConfigured("b1"), "AI not configured",
         "Button 'b1' uses action 'ai' but no ai: section in config. Add ai: with llm: provider and model.",
         "ai_not_configured"},
        {E::aiMissingPrompt("b1"), "AI missing prompt", "Button 'b1' uses action 'ai' but no prompt configured.",
         "ai_missing_prompt"},
        {E::aiProviderError("TTS failed: x"), "AI provider error", "AI provider error: TTS failed: x",
         "ai_provider_error"},
        {E::aiScreenCaptureFailed("no display"), "Screen capture failed", "Screen capture failed: no display",
         "ai_screen_capture_failed"},
        {E::aiNoSelection("b1"), "No text selected",
         "Button 'b1' uses context 'selection' but no text is selected. Highlight text in the active app, then tap the "
         "button.",
         "ai_no_selection"},
        {E::actionNotHostExecutable("b1", "counter"), "'counter' does not run on the computer",
         "Button 'b1' uses the 'counter' action, which runs on the phone, not the computer. The app sent it to the "
         "computer by "
         "mistake \u2014 this is a bug, not a configuration problem.",
         "action_not_host_executable"},
        {E::accessibilityDenied(), "Keyboard events unavailable",
         "Corvane Host cannot send keyboard events: it needs an X display with the XTest extension.",
         "accessibility_denied"},
        {E::accessibilityDenied("No X display."), "Keyboard events unavailable", "No X display.",
         "accessibility_denied"},
        {E::cooldownActive(), "Cooldown active",
         "Please wait before pressing another button. Cooldown is active to prevent double-taps.", "cooldown_active"},
        {E::clipboardFailed(), "Clipboard failed", "Failed to copy text to clipboard. Try again.", "clipboard_failed"},
        {E::keystrokeFailed(), "Keystroke failed",
         "Failed to simulate keystrokes. Check that the session's keyboard route (the Wayland virtual keyboard, the "
         "RemoteDesktop portal or X11/XTest) is available.",
         "keystroke_failed"},
        {E::keystrokeFailed("Wayland virtual keyboard: the window being typed into closed after 12 characters."),
         "Keystroke failed",
         "Failed to simulate keystrokes. Wayland virtual keyboard: the window being typed into closed after 12 "
         "characters.",
         "keystroke_failed"},
        {E::eventCreationFailed(), "Keyboard event failed",
         "Failed to create keyboard event. Check that the session's keyboard route (the Wayland virtual keyboard, "
         "the RemoteDesktop portal or X11/XTest) is available.",
         "event_creation_failed"},
    };
    return cases;
}

// The checks in the loop are non-fatal, so a wrong text in one row does not keep the later rows
// from being checked.
TEST(InjectionErrorTest, EveryCaseHasItsShortMessageDescriptionAndCode) {
    // Collects kinds, not rows: a set drops repeats, so the second row of accessibilityDenied or
    // keystrokeFailed adds nothing.
    std::set<InjectionError::Case> covered;
    for (const auto& [error, shortMessage, description, code] : everyCase()) {
        // Puts the row's code into the failure messages of this pass, as the line number is the
        // same for each row.
        SCOPED_TRACE(code);
        EXPECT_EQ(error.shortMessage(), shortMessage);
        EXPECT_EQ(error.errorDescription(), description);
        EXPECT_EQ(error.errorCode(), code);
        // The detail carries the code first and the long description second, not the short
        // message. The outer parentheses are needed because the preprocessor would otherwise take
        // the comma inside the braces as a separator of macro arguments.
        EXPECT_EQ(error.resultDetail(), (ResultDetail{code, description}));
        covered.insert(error.kind);
    }
    // 37 rows less two repeats gives 35. A row for a further kind raises this number, while a
    // second row for a kind already listed does not. Removing the only row of a kind makes the
    // check fail.
    EXPECT_EQ(covered.size(), 35u);
}

TEST(InjectionErrorTest, PayloadTextsAreInsertedUnchanged) {
    // The payload has an apostrophe, like the quotes around it, as well as tags and an entity.
    // None of them is escaped, so code that puts these texts into HTML has to do the escaping
    // itself.
    const auto error = InjectionError::missingPrompt("it's <b>&amp;</b>");
    EXPECT_EQ(error.shortMessage(), "No prompt for 'it's <b>&amp;</b>'");
    // An empty response body leaves the colon and the space after it in place.
    EXPECT_EQ(InjectionError::restApiHTTPError(500, "").errorDescription(), "HTTP 500 error: ");
}

}  // namespace
}  // namespace corvane
