#pragma once

#include "core/model/ButtonConfig.h"
#include "core/model/InjectionConfig.h"
#include "core/model/MacContext.h"
#include "host/actions/InjectionError.h"
#include "host/actions/PressLookup.h"
#include "host/actions/PromptReplacement.h"
#include "host/platform/time/Clock.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QObject>

#include <optional>
#include <string>

namespace corvane {

class AIActionRunning;
class ApplicationActions;
class DictationAction;
class HostConfigReading;
class LiveItemActions;
class Notifications;
class RestApiActionRunning;
class ShortcutAction;
class SystemActionExecutor;
class TabSwitchAction;
class TextInjector;

// The actions a press can run, each owned by the caller.
struct PressActions {
    TextInjector& text;
    LiveItemActions& liveItems;
    ApplicationActions& applications;
    TabSwitchAction& tabs;
    ShortcutAction& shortcuts;
    SystemActionExecutor& systemActions;
    DictationAction& dictation;
};

// The host's one entry point for a phone's press of an id: finds what the id denotes in the
// served deck (a live item, a deck button, a navigation button), refuses deck-button presses
// that come sooner than the deck's cooldown after the last accepted one, runs the matching
// action and reports the outcome, both returned and kept as `error()`. Used from the main
// thread; presses are not queued, so several may run at once.
class TextInjectionService : public QObject {
    Q_OBJECT

public:
    // Asks once for permission to show notifications; the answer is only logged.
    TextInjectionService(const HostConfigReading& config, Clock& clock, Notifications& notifications,
                         PressActions actions, QObject* parent = nullptr);

    // Runs one press. The replacements reach text injection and dictation; other actions
    // ignore them.
    QCoro::Task<ActionOutcome> execute(std::string buttonId,
                                       std::optional<PromptReplacement::Replacements> replacements);

    // The outcome of the last press that was not refused by the cooldown: its failure, or
    // absent after a success.
    const std::optional<InjectionError>& error() const { return error_; }

    // The desktop's latest context, handed to AI actions.
    const std::optional<MacContext>& currentContext() const { return currentContext_; }
    void setCurrentContext(std::optional<MacContext> context) { currentContext_ = std::move(context); }

    // The services behind "restApi" and "ai" buttons; without one, such a press fails. Each
    // must outlive the presses that use it.
    void setRestApiActions(RestApiActionRunning* restApi) { restApi_ = restApi; }
    void setAIActions(AIActionRunning* ai) { ai_ = ai; }

Q_SIGNALS:
    void errorChanged();

private:
    // A refusal before anything ran, or the target and the deck's injection settings.
    struct Accepted {
        PressLookup::Target target;
        InjectionConfig injection;
    };
    std::expected<Accepted, InjectionError> accept(const std::string& buttonId);
    // The started action, which holds its own arguments.
    QCoro::Task<ActionOutcome> run(PressLookup::Target&& target, InjectionConfig injection,
                                   const std::optional<PromptReplacement::Replacements>& replacements);
    QCoro::Task<ActionOutcome> runButton(const ButtonConfig& button, InjectionConfig injection,
                                         const std::optional<PromptReplacement::Replacements>& replacements);
    ActionOutcome finished(ActionOutcome outcome);
    QCoro::Task<void> requestNotificationPermission();

    const HostConfigReading& config_;
    Clock& clock_;
    Notifications& notifications_;
    PressActions actions_;
    RestApiActionRunning* restApi_ = nullptr;
    AIActionRunning* ai_ = nullptr;
    std::optional<InjectionError> error_;
    std::optional<MacContext> currentContext_;
    std::optional<Clock::MonotonicTime> lastInjectionTime_;
};

}  // namespace corvane
