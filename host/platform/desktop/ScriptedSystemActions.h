#pragma once

#include "host/platform/desktop/SystemActions.h"

namespace corvane {

class ScriptRunner;

// System actions as System Events scripts run by a script runner; a script that fails or
// cannot be run fails the action with the runner's message.
class ScriptedSystemActions final : public SystemActions {
public:
    explicit ScriptedSystemActions(ScriptRunner& scripts) : scripts_(scripts) {}

    QCoro::Task<std::expected<void, std::string>> perform(SystemAction action) override;

private:
    ScriptRunner& scripts_;
};

}  // namespace corvane
