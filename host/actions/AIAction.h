#pragma once

#include "host/actions/AIActionRunning.h"
#include "host/external/AIServiceError.h"

namespace corvane {

class AIService;
class HostConfigReading;
class TextInjector;

// Runs an "ai" button: asks the deck's language model through the AI service and delivers the
// answer by the button's output setting: pasted ("inject"), spoken ("speak", the default) or
// both. A "both" press succeeds when either way delivered the answer.
class AIAction final : public AIActionRunning {
public:
    // The collaborators must outlive the action.
    AIAction(AIService& ai, TextInjector& injector, const HostConfigReading& config)
        : ai_(ai), injector_(injector), config_(config) {}

    // `context` is the desktop's latest context, absent until it was first reported.
    QCoro::Task<ActionOutcome> executeAI(ButtonConfig button, std::optional<MacContext> context) override;

    // The press error of an AI service failure: the case of the same name, same payload.
    static InjectionError injectionError(const AIServiceError& error);

private:
    AIService& ai_;
    TextInjector& injector_;
    const HostConfigReading& config_;
};

}  // namespace corvane
