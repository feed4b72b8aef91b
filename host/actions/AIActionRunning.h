#pragma once

#include "core/model/ButtonConfig.h"
#include "core/model/MacContext.h"
#include "host/actions/InjectionError.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace corvane {

// Runs an "ai" button: asks the deck's language model and delivers the answer as the button
// says. `context` is the desktop's latest context, absent until it was first reported.
class AIActionRunning {
public:
    virtual ~AIActionRunning() = default;

    virtual QCoro::Task<ActionOutcome> executeAI(ButtonConfig button, std::optional<MacContext> context) = 0;
};

}  // namespace corvane
