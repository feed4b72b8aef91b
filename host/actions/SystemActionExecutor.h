#pragma once

#include "core/model/ButtonEnums.h"
#include "host/actions/InjectionError.h"

#include <qcoro/qcorotask.h>

namespace corvane {

class SystemActions;

// Runs a "systemAction" button's action on the desktop.
class SystemActionExecutor {
public:
    explicit SystemActionExecutor(SystemActions& actions) : actions_(actions) {}

    QCoro::Task<ActionOutcome> executeSystemAction(SystemAction action);

private:
    SystemActions& actions_;
};

}  // namespace corvane
