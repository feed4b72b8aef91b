#include "host/actions/TextInjectionService.h"

#include "core/codec/EnumCoding.h"
#include "core/model/Config.h"
#include "host/actions/AIActionRunning.h"
#include "host/actions/ApplicationActions.h"
#include "host/actions/DictationAction.h"
#include "host/actions/LiveItemActions.h"
#include "host/actions/RestApiActionRunning.h"
#include "host/actions/ShortcutAction.h"
#include "host/actions/SystemActionExecutor.h"
#include "host/actions/TabSwitchAction.h"
#include "host/actions/TextInjectionLog.h"
#include "host/actions/TextInjector.h"
#include "host/config/HostConfigReading.h"
#include "host/platform/notifications/Notifications.h"

#include <chrono>

namespace corvane {

namespace {

constexpr const char* serviceNotAvailable = "service not available";

QCoro::Task<ActionOutcome> refused(InjectionError error) { co_return std::unexpected(std::move(error)); }

}  // namespace

TextInjectionService::TextInjectionService(const HostConfigReading& config, Clock& clock, Notifications& notifications,
                                           PressActions actions, QObject* parent)
    : QObject(parent), config_(config), clock_(clock), notifications_(notifications), actions_(actions) {
    // Not awaited: the answer is only logged when it comes.
    requestNotificationPermission();
}

QCoro::Task<void> TextInjectionService::requestNotificationPermission() {
    const auto granted = co_await notifications_.requestPermission();
    // A session without a notification service lacks a capability; the host has no fault.
    if (!granted) qCWarning(lcTextInjection, "Notifications unavailable: %s", granted.error().c_str());
    else if (*granted) qCInfo(lcTextInjection, "Notification permission granted");
    else qCInfo(lcTextInjection, "Notification permission denied");
}

QCoro::Task<ActionOutcome> TextInjectionService::execute(std::string buttonId,
                                                         std::optional<PromptReplacement::Replacements> replacements) {
    qCInfo(lcTextInjection, "Executing button: %s", buttonId.c_str());
    auto accepted = accept(buttonId);
    if (!accepted) {
        // A press refused by the cooldown leaves the last press's outcome shown.
        if (accepted.error().kind == InjectionError::Case::cooldownActive) co_return std::unexpected(accepted.error());
        co_return finished(std::unexpected(accepted.error()));
    }
    const ActionOutcome outcome = co_await run(std::move(accepted->target), accepted->injection, replacements);
    co_return finished(outcome);
}

// Whether key events can be posted is asked where a press posts them (TextInjector): a
// compositor without a virtual keyboard leaves launching, tabs, REST, AI answers spoken aloud and
// the rest working, and those fail with their own reasons.
std::expected<TextInjectionService::Accepted, InjectionError> TextInjectionService::accept(
    const std::string& buttonId) {
    const std::optional<Config>& deck = config_.effective();
    if (!deck) {
        qCCritical(lcTextInjection, "No config available");
        return std::unexpected(InjectionError::buttonNotFound(buttonId));
    }
    std::optional<PressLookup::Target> target = PressLookup::find(config_, buttonId);
    if (!target) {
        qCCritical(lcTextInjection, "Button not found: %s", buttonId.c_str());
        return std::unexpected(InjectionError::buttonNotFound(buttonId));
    }
    const InjectionConfig injection = deck->resolvedInjection();
    if (!PressLookup::button(*target)) return Accepted{std::move(*target), injection};

    // Measured on the monotonic clock, so a change of the wall clock neither blocks presses
    // nor lets a double tap through.
    const Clock::MonotonicTime now = clock_.monotonicNow();
    if (lastInjectionTime_) {
        const double elapsedMs = std::chrono::duration<double, std::milli>(now - *lastInjectionTime_).count();
        if (elapsedMs < static_cast<double>(injection.cooldownMs)) {
            qCDebug(lcTextInjection, "Cooldown active. Elapsed: %fms, Required: %lldms", elapsedMs,
                    static_cast<long long>(injection.cooldownMs));
            return std::unexpected(InjectionError::cooldownActive());
        }
    }
    // Stamped before the action runs, so a second press arriving while this one awaits is
    // measured against it.
    lastInjectionTime_ = now;
    return Accepted{std::move(*target), injection};
}

// Not coroutines: every action takes its arguments by value (text injection reads the button
// before it returns), so the target, which may refer into the served deck, is read before the
// press first waits, and no frame of ours stands between the press and the action's task.
QCoro::Task<ActionOutcome> TextInjectionService::run(
    PressLookup::Target&& target, InjectionConfig injection,
    const std::optional<PromptReplacement::Replacements>& replacements) {
    if (const ButtonConfig* button = PressLookup::button(target)) return runButton(*button, injection, replacements);
    if (auto* tab = std::get_if<BrowserTab>(&target)) return actions_.liveItems.switchToTab(std::move(*tab));
    if (auto* window = std::get_if<VSCodeWindow>(&target)) return actions_.liveItems.focusWindow(std::move(*window));
    if (auto* space = std::get_if<MacSpace>(&target)) return actions_.liveItems.switchToSpace(std::move(*space));
    return actions_.liveItems.openDockItem(std::get<DockApp>(std::move(target)));
}

QCoro::Task<ActionOutcome> TextInjectionService::runButton(
    const ButtonConfig& button, InjectionConfig injection,
    const std::optional<PromptReplacement::Replacements>& replacements) {
    // Only exact case names select an action; anything else is text to inject.
    const std::optional<ButtonAction> action =
        button.action ? codec::enumFromRawText<ButtonAction>(*button.action) : std::nullopt;
    switch (action.value_or(ButtonAction::inject)) {
        case ButtonAction::inject: break;
        case ButtonAction::switchTab: return actions_.tabs.executeSwitchTab(button);
        case ButtonAction::launchApp:
            if (!button.bundleId || button.bundleId->empty())
                return refused(InjectionError::missingBundleId(button.id));
            return actions_.applications.executeLaunchApp(*button.bundleId);
        case ButtonAction::runShortcut: return actions_.shortcuts.executeRunShortcut(button);
        case ButtonAction::systemAction: {
            const std::optional<SystemAction> systemAction = button.resolvedSystemAction();
            if (!systemAction) return refused(InjectionError::missingSystemAction(button.id));
            return actions_.systemActions.executeSystemAction(*systemAction);
        }
        case ButtonAction::restApi:
            if (!restApi_) return refused(InjectionError::restApiRequestFailed(serviceNotAvailable));
            return restApi_->executeRestApi(button);
        case ButtonAction::keystroke: {
            std::optional<std::string> combination = button.resolvedKeystroke();
            if (!combination) return refused(InjectionError::missingKeystroke(button.id));
            return actions_.text.executeKeystroke(std::move(*combination));
        }
        case ButtonAction::ai:
            if (!ai_) return refused(InjectionError::aiProviderError(serviceNotAvailable));
            return ai_->executeAI(button, currentContext_);
        case ButtonAction::dictation: return actions_.dictation.executeDictation(button, injection, replacements);
        case ButtonAction::forgetPin:
        case ButtonAction::toggle:
        case ButtonAction::scanBarcode:
        case ButtonAction::toggleChecked:
        case ButtonAction::counter:
        case ButtonAction::cycle:
        case ButtonAction::chain:
        case ButtonAction::transcribe:
            // These run on the phone; a phone that sends one here is at fault.
            return refused(InjectionError::actionNotHostExecutable(button.id, std::string(codec::rawText(*action))));
    }
    return actions_.text.executeTextInjection(button, injection, replacements);
}

ActionOutcome TextInjectionService::finished(ActionOutcome outcome) {
    const std::optional<InjectionError> error = outcome ? std::nullopt : std::optional<InjectionError>(outcome.error());
    if (error != error_) {
        error_ = error;
        Q_EMIT errorChanged();
    }
    return outcome;
}

}  // namespace corvane
