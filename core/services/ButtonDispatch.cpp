/*
 * Turns a button's resolved action into a Route, once for a press on its own and once for a step
 * of a chain. chainStep() settles the actions that behave differently inside a chain and hands the
 * others to route(), so a changed rule there reaches chain steps too. A refused step comes back as
 * a ChainStepRejection, which message() turns into the user's sentence. Nothing here keeps state
 * or carries out the press; the Route only says where it goes.
 */
#include "core/services/ButtonDispatch.h"

namespace corvane::ButtonDispatch {

std::string_view message(ChainStepRejection rejection) {
    switch (rejection) {
        case ChainStepRejection::opensModalUI:
            return "This step opens a full-screen view, so it can't run inside a chain.";
        case ChainStepRejection::terminatesSession: return "This step disconnects, so it can't run inside a chain.";
        case ChainStepRejection::nestedChain: return "A chain can't run another chain.";
        case ChainStepRejection::leavesApp:
            return "This step opens the Shortcuts app, so it can't run inside a chain. Set target: host to run it on "
                   "your computer instead.";
    }
    // Reached only by a value outside the enumeration, which gets an empty text.
    return {};
}

// Empty for a handler or host route, since get_if yields null when the variant holds another
// alternative.
std::optional<Mutation> Route::mutation() const {
    if (const auto* found = std::get_if<Mutation>(&value)) return *found;
    return std::nullopt;
}

std::optional<LocalHandler> Route::handler() const {
    if (const auto* found = std::get_if<LocalHandler>(&value)) return *found;
    return std::nullopt;
}

Route route(const ButtonConfig& button) {
    switch (button.resolvedAction()) {
        case ButtonAction::inject:
        case ButtonAction::switchTab:
        case ButtonAction::launchApp:
        case ButtonAction::systemAction:
        case ButtonAction::restApi:
        case ButtonAction::keystroke:
        case ButtonAction::ai: return Route::hostExecute();
        case ButtonAction::forgetPin: return Route::localHandler(LocalHandler::forgetPin);
        case ButtonAction::runShortcut:
            // Only an explicit host target leaves the device; any other resolved target is handled
            // on the phone.
            if (button.resolvedTarget() == ShortcutTarget::host) return Route::hostExecute();
            return Route::localHandler(LocalHandler::runShortcutOnDevice);
        case ButtonAction::toggle:
        case ButtonAction::toggleChecked: return Route::clientMutation(Mutation::toggle);
        case ButtonAction::scanBarcode: return Route::localHandler(LocalHandler::scanBarcode);
        case ButtonAction::counter: return Route::clientMutation(Mutation::incrementCounter);
        case ButtonAction::cycle: return Route::clientMutation(Mutation::cycleForward);
        case ButtonAction::chain: return Route::localHandler(LocalHandler::chain);
        case ButtonAction::dictation:
            return Route::localHandler(button.resolvedSpeakdown() ? LocalHandler::speakdown : LocalHandler::dictation);
        case ButtonAction::transcribe: return Route::localHandler(LocalHandler::transcribe);
    }
    // The switch has no default label, so compilers that check enum switches can report an action
    // left out. A value outside the enumeration goes to the host.
    return Route::hostExecute();
}

std::expected<Route, ChainStepRejection> chainStep(const ButtonConfig& button) {
    switch (button.resolvedAction()) {
        case ButtonAction::forgetPin: return std::unexpected(ChainStepRejection::terminatesSession);
        case ButtonAction::runShortcut:
            // For a host target route() gives host execution, which a chain may contain. The
            // on-device form, which route() alone would accept, is refused here.
            if (button.resolvedTarget() == ShortcutTarget::host) return route(button);
            return std::unexpected(ChainStepRejection::leavesApp);
        case ButtonAction::scanBarcode: return std::unexpected(ChainStepRejection::opensModalUI);
        case ButtonAction::chain: return std::unexpected(ChainStepRejection::nestedChain);
        case ButtonAction::dictation:
            // Plain dictation inside a chain, whatever "speakdown" says.
            return Route::localHandler(LocalHandler::dictation);
        // These run in a chain just as they do alone: a counter step, for example, still becomes
        // the incrementCounter mutation.
        case ButtonAction::inject:
        case ButtonAction::switchTab:
        case ButtonAction::launchApp:
        case ButtonAction::systemAction:
        case ButtonAction::toggle:
        case ButtonAction::restApi:
        case ButtonAction::toggleChecked:
        case ButtonAction::counter:
        case ButtonAction::cycle:
        case ButtonAction::keystroke:
        case ButtonAction::ai:
        case ButtonAction::transcribe: return route(button);
    }
    return route(button);
}

}  // namespace corvane::ButtonDispatch
