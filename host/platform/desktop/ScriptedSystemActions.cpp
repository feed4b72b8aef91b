/*
 * Turns an action into its AppleScript text, awaits the script runner, and reports only success or
 * the runner's error; what a successful script returns is dropped.
 */
#include "host/platform/desktop/ScriptedSystemActions.h"

#include "host/platform/desktop/SystemActionScript.h"
#include "host/platform/scripting/ScriptRunner.h"

namespace corvane {

QCoro::Task<std::expected<void, std::string>> ScriptedSystemActions::perform(SystemAction action) {
    const auto result = co_await scripts_.runAppleScript(SystemActionScript::source(action));
    if (!result) co_return std::unexpected(result.error());
    co_return std::expected<void, std::string>{};
}

}  // namespace corvane
