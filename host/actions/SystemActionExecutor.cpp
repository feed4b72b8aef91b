/*
 * Passes one system action to the desktop layer, waits for the answer and turns a failure's text
 * into an InjectionError for the caller.
 */
#include "host/actions/SystemActionExecutor.h"

#include "host/actions/TextInjectionLog.h"
#include "host/platform/desktop/SystemActions.h"

namespace corvane {

QCoro::Task<ActionOutcome> SystemActionExecutor::executeSystemAction(SystemAction action) {
    const std::string name(codec::rawText(action));
    qCInfo(lcTextInjection, "Executing system action: %s", name.c_str());
    const auto performed = co_await actions_.perform(action);
    if (performed) co_return ActionOutcome{};
    // Only the key-press actions log their failure.
    if (action != SystemAction::notificationCenter) {
        qCCritical(lcTextInjection, "System action failed: %s", performed.error().c_str());
    }
    // Reached by each failed action, so a notificationCenter failure, though not logged here,
    // still goes back to the caller.
    co_return std::unexpected(InjectionError::systemActionFailed(performed.error()));
}

}  // namespace corvane
