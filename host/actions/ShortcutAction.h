#pragma once

#include "core/model/ButtonConfig.h"
#include "host/actions/InjectionError.h"

#include <qcoro/qcorotask.h>

namespace corvane {

class ShortcutRunner;

// Runs a "runShortcut" button's shortcut on this computer, whatever its target says.
class ShortcutAction {
public:
    explicit ShortcutAction(ShortcutRunner& runner) : runner_(runner) {}

    QCoro::Task<ActionOutcome> executeRunShortcut(ButtonConfig button);

private:
    ShortcutRunner& runner_;
};

}  // namespace corvane
