/*
 * Defines the single error value that steps of a button press return when they fail, together with
 * the codes that identify it. A failing step calls the factory named after its case, which puts
 * the payload into the right members; the caller passes the value on inside an ActionOutcome, and
 * the texts are made from it only when someone asks. The enum, the factories, the two message
 * switches and the table of codes have to be kept in step: a new case needs an entry in each of
 * them.
 */
#pragma once

#include "core/codec/EnumCoding.h"
#include "core/model/ResultDetail.h"

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace corvane {

// Why a button press failed. Every case carries three texts: a short message for the menu, a
// full sentence for the user (sent to the phone) and a stable snake_case code phones rely on.
// The payload is held in `text`, `secondText` and `number` as each case needs (see the
// factories); unused members stay empty.
struct InjectionError {
    // Selects the wording and the code, and decides how the payload members are read. The order of
    // the enumerators carries no meaning for the messages, which go by name.
    enum class Case {
        buttonNotFound,
        promptTooLarge,
        browserError,
        missingPrompt,
        missingURL,
        missingBundleId,
        appNotFound,
        launchFailed,
        missingShortcut,
        shortcutFailed,
        vscodeFocusFailed,
        spaceSwitchFailed,
        missingSystemAction,
        systemActionFailed,
        missingKeystroke,
        invalidKeystroke,
        missingHTTPURL,
        invalidHTTPURL,
        restApiRequestFailed,
        restApiNetworkError,
        restApiTimeout,
        restApiHTTPError,
        restApiResponseTooLarge,
        unresolvedSecret,
        aiNotConfigured,
        aiMissingPrompt,
        aiProviderError,
        aiScreenCaptureFailed,
        aiNoSelection,
        actionNotHostExecutable,
        accessibilityDenied,
        cooldownActive,
        clipboardFailed,
        keystrokeFailed,
        eventCreationFailed,
    };

    // A default-made error is therefore a "button not found" with an empty id, not a "no error"
    // value; success is expressed by ActionOutcome instead.
    Case kind = Case::buttonNotFound;
    // The main payload: depending on the case a button's id, a name, an address, a response body
    // or a description. Read it only together with the kind.
    std::string text{};
    // Used where a button's id alone is not enough: the refused address for invalidHTTPURL and the
    // action's name for actionNotHostExecutable.
    std::string secondText{};
    // A size in bytes, a time in seconds or an HTTP status, as the case demands; 0 where the case
    // has no number.
    std::int64_t number = 0;

    // Compares the payload as well as the kind, so two missingPrompt errors for different buttons
    // are not equal. Compare the kind to ask only which case it is.
    bool operator==(const InjectionError&) const = default;

    // The short message shown in the menu.
    std::string shortMessage() const;
    // The full sentence for the user; it is also the error's description everywhere.
    std::string errorDescription() const;
    // Stays the same when the wording of the messages changes, so programs should tell errors
    // apart by this and not by the texts.
    std::string_view errorCode() const;
    // The code and description, as a failed press result carries them.
    ResultDetail resultDetail() const;

    // ---- Cases
    static InjectionError buttonNotFound(std::string id) { return withText(Case::buttonNotFound, std::move(id)); }
    // The braces fill the members in their declared order: kind, text, secondText, number.
    // Swapping the two strings in the struct would still compile but mix up their contents.
    static InjectionError promptTooLarge(std::int64_t bytes) { return {Case::promptTooLarge, {}, {}, bytes}; }
    // The description is shown alone as the full message, so it should be a sentence that makes
    // sense without a prefix.
    static InjectionError browserError(std::string description) {
        return withText(Case::browserError, std::move(description));
    }
    // Takes the button's id, as do the other "missing" factories; the messages put the quotes
    // around it, so pass it bare.
    static InjectionError missingPrompt(std::string id) { return withText(Case::missingPrompt, std::move(id)); }
    static InjectionError missingURL(std::string id) { return withText(Case::missingURL, std::move(id)); }
    // The message speaks of an app ID and a desktop-entry ID, while the configuration key it names
    // is bundleId.
    static InjectionError missingBundleId(std::string id) { return withText(Case::missingBundleId, std::move(id)); }
    // The application id that nothing installed has, or the folder that does not exist.
    static InjectionError appNotFound(std::string idOrPath) { return withText(Case::appNotFound, std::move(idOrPath)); }
    // The description goes after "Failed to launch application: ", so it needs no introduction of
    // its own.
    static InjectionError launchFailed(std::string description) {
        return withText(Case::launchFailed, std::move(description));
    }
    static InjectionError missingShortcut(std::string id) { return withText(Case::missingShortcut, std::move(id)); }
    // Takes the shortcut's name, unlike missingShortcut, which has no name to report and takes the
    // button's id.
    static InjectionError shortcutFailed(std::string name) { return withText(Case::shortcutFailed, std::move(name)); }
    static InjectionError vscodeFocusFailed(std::string description) {
        return withText(Case::vscodeFocusFailed, std::move(description));
    }
    // The messages say "workspace" where the case and its code say "space".
    static InjectionError spaceSwitchFailed(std::string description) {
        return withText(Case::spaceSwitchFailed, std::move(description));
    }
    static InjectionError missingSystemAction(std::string id) {
        return withText(Case::missingSystemAction, std::move(id));
    }
    static InjectionError systemActionFailed(std::string description) {
        return withText(Case::systemActionFailed, std::move(description));
    }
    static InjectionError missingKeystroke(std::string id) { return withText(Case::missingKeystroke, std::move(id)); }
    // Text about the accepted format follows the reason after a full stop, so give the reason
    // without one at its end.
    static InjectionError invalidKeystroke(std::string why) { return withText(Case::invalidKeystroke, std::move(why)); }
    static InjectionError missingHTTPURL(std::string id) { return withText(Case::missingHTTPURL, std::move(id)); }
    // Keeps the id and the refused address apart, because the short message shows neither while
    // the full one quotes both.
    static InjectionError invalidHTTPURL(std::string id, std::string url) {
        return {Case::invalidHTTPURL, std::move(id), std::move(url), 0};
    }
    static InjectionError restApiRequestFailed(std::string what) {
        return withText(Case::restApiRequestFailed, std::move(what));
    }
    // Give the description without a closing full stop; the message adds one and then a hint about
    // the connection.
    static InjectionError restApiNetworkError(std::string description) {
        return withText(Case::restApiNetworkError, std::move(description));
    }
    // Expects whole seconds: a limit held in milliseconds must be converted first, so 30000 ms is
    // passed as 30.
    static InjectionError restApiTimeout(std::string url, std::int64_t seconds) {
        return {Case::restApiTimeout, std::move(url), {}, seconds};
    }
    // The body is put into the full message as it is, without shortening; a caller that wants a
    // short message has to cut it beforehand.
    static InjectionError restApiHTTPError(std::int64_t status, std::string body) {
        return {Case::restApiHTTPError, std::move(body), {}, status};
    }
    // Takes the size of the response, not the limit; the limit is part of the message's wording.
    static InjectionError restApiResponseTooLarge(std::int64_t bytes) {
        return {Case::restApiResponseTooLarge, {}, {}, bytes};
    }
    // Shown as given in the full message, while the short one says only "Missing secret", so the
    // description has to name what is missing.
    static InjectionError unresolvedSecret(std::string description) {
        return withText(Case::unresolvedSecret, std::move(description));
    }
    static InjectionError aiNotConfigured(std::string id) { return withText(Case::aiNotConfigured, std::move(id)); }
    static InjectionError aiMissingPrompt(std::string id) { return withText(Case::aiMissingPrompt, std::move(id)); }
    // Used for failures of the provider itself; a missing configuration or prompt has its own
    // case, which names the button.
    static InjectionError aiProviderError(std::string what) { return withText(Case::aiProviderError, std::move(what)); }
    static InjectionError aiScreenCaptureFailed(std::string description) {
        return withText(Case::aiScreenCaptureFailed, std::move(description));
    }
    static InjectionError aiNoSelection(std::string id) { return withText(Case::aiNoSelection, std::move(id)); }
    // `action` is the action's case name.
    static InjectionError actionNotHostExecutable(std::string id, std::string action) {
        // The order matters: the id goes first and the action second, and both are strings, so the
        // compiler would not notice them exchanged.
        return {Case::actionNotHostExecutable, std::move(id), std::move(action), 0};
    }
    // `reason` says why key events cannot be posted; without one, a general sentence is shown.
    static InjectionError accessibilityDenied(std::string reason = {}) {
        // An empty reason is what makes errorDescription fall back to its general sentence, so no
        // separate flag is needed.
        return withText(Case::accessibilityDenied, std::move(reason));
    }
    // Only the kind is given; the remaining members take their defaults, as the wording of this
    // case needs no payload.
    static InjectionError cooldownActive() { return {Case::cooldownActive}; }
    static InjectionError clipboardFailed() { return {Case::clipboardFailed}; }
    // `detail` names the key events' route that failed and why (KeyEvents::failureDetail());
    // without one, a sentence naming the routes there are.
    static InjectionError keystrokeFailed(std::string detail = {}) {
        return withText(Case::keystrokeFailed, std::move(detail));
    }
    static InjectionError eventCreationFailed(std::string detail = {}) {
        return withText(Case::eventCreationFailed, std::move(detail));
    }

private:
    // Serves the cases with a single text. Cases that need a number or a second text fill the
    // members directly instead.
    static InjectionError withText(Case kind, std::string text) { return {kind, std::move(text), {}, 0}; }
};

// The outcome of running a press or one of its steps.
using ActionOutcome = std::expected<void, InjectionError>;

// Ties each case to its code for the enum codec, and stands after the struct because it needs the
// complete enum. The array takes its size from its entries, so a case left out still compiles
// here. Changing a text changes what receivers of the code see, even if the enumerator keeps its
// name.
template <>
struct codec::EnumTraits<InjectionError::Case> {
    // Names the outer struct, since the enum's own name, Case, would say little by itself.
    static constexpr std::string_view typeName = "InjectionError";
    // The raw texts are the error codes.
    static constexpr std::array cases = {
        std::pair{InjectionError::Case::buttonNotFound, std::string_view("button_not_found")},
        std::pair{InjectionError::Case::promptTooLarge, std::string_view("prompt_too_large")},
        std::pair{InjectionError::Case::browserError, std::string_view("browser_error")},
        std::pair{InjectionError::Case::missingPrompt, std::string_view("missing_prompt")},
        std::pair{InjectionError::Case::missingURL, std::string_view("missing_url")},
        std::pair{InjectionError::Case::missingBundleId, std::string_view("missing_bundle_id")},
        std::pair{InjectionError::Case::appNotFound, std::string_view("app_not_found")},
        std::pair{InjectionError::Case::launchFailed, std::string_view("launch_failed")},
        std::pair{InjectionError::Case::missingShortcut, std::string_view("missing_shortcut")},
        std::pair{InjectionError::Case::shortcutFailed, std::string_view("shortcut_failed")},
        std::pair{InjectionError::Case::vscodeFocusFailed, std::string_view("vscode_focus_failed")},
        std::pair{InjectionError::Case::spaceSwitchFailed, std::string_view("space_switch_failed")},
        std::pair{InjectionError::Case::missingSystemAction, std::string_view("missing_system_action")},
        std::pair{InjectionError::Case::systemActionFailed, std::string_view("system_action_failed")},
        std::pair{InjectionError::Case::missingKeystroke, std::string_view("missing_keystroke")},
        std::pair{InjectionError::Case::invalidKeystroke, std::string_view("invalid_keystroke")},
        std::pair{InjectionError::Case::missingHTTPURL, std::string_view("missing_http_url")},
        std::pair{InjectionError::Case::invalidHTTPURL, std::string_view("invalid_http_url")},
        std::pair{InjectionError::Case::restApiRequestFailed, std::string_view("rest_api_request_failed")},
        std::pair{InjectionError::Case::restApiNetworkError, std::string_view("rest_api_network_error")},
        std::pair{InjectionError::Case::restApiTimeout, std::string_view("rest_api_timeout")},
        std::pair{InjectionError::Case::restApiHTTPError, std::string_view("rest_api_http_error")},
        std::pair{InjectionError::Case::restApiResponseTooLarge, std::string_view("rest_api_response_too_large")},
        std::pair{InjectionError::Case::unresolvedSecret, std::string_view("unresolved_secret")},
        std::pair{InjectionError::Case::aiNotConfigured, std::string_view("ai_not_configured")},
        std::pair{InjectionError::Case::aiMissingPrompt, std::string_view("ai_missing_prompt")},
        std::pair{InjectionError::Case::aiProviderError, std::string_view("ai_provider_error")},
        std::pair{InjectionError::Case::aiScreenCaptureFailed, std::string_view("ai_screen_capture_failed")},
        std::pair{InjectionError::Case::aiNoSelection, std::string_view("ai_no_selection")},
        std::pair{InjectionError::Case::actionNotHostExecutable, std::string_view("action_not_host_executable")},
        std::pair{InjectionError::Case::accessibilityDenied, std::string_view("accessibility_denied")},
        std::pair{InjectionError::Case::cooldownActive, std::string_view("cooldown_active")},
        std::pair{InjectionError::Case::clipboardFailed, std::string_view("clipboard_failed")},
        std::pair{InjectionError::Case::keystrokeFailed, std::string_view("keystroke_failed")},
        std::pair{InjectionError::Case::eventCreationFailed, std::string_view("event_creation_failed")},
    };
};

}  // namespace corvane
