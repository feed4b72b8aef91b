/*
 * Runs the shortcut a button names and reduces the runner's outcomes to success or an error. What
 * exactly went wrong is written to the log; once the runner has been called, the caller learns
 * only the name of the shortcut that failed.
 */
#include "host/actions/ShortcutAction.h"

#include "host/actions/TextInjectionLog.h"
#include "host/platform/scripting/ShortcutRunner.h"

namespace corvane {

QCoro::Task<ActionOutcome> ShortcutAction::executeRunShortcut(ButtonConfig button) {
    // An absent name and an empty one are treated alike, and the runner is not called.
    if (!button.shortcut || button.shortcut->empty()) {
        qCCritical(lcTextInjection, "Button '%s' has no shortcut name configured", button.id.c_str());
        co_return std::unexpected(InjectionError::missingShortcut(button.id));
    }
    const std::string name = *button.shortcut;
    qCInfo(lcTextInjection, "Running shortcut: %s", name.c_str());

    const ShortcutRun run = co_await runner_.run(name);
    // Only a completed run returns from inside the switch; the other cases log their reason and
    // break to the shared error below.
    switch (run.outcome) {
        case ShortcutRun::Outcome::completed:
            qCInfo(lcTextInjection, "Shortcut '%s' completed successfully", name.c_str());
            co_return ActionOutcome{};
        case ShortcutRun::Outcome::notStarted:
            qCCritical(lcTextInjection, "Failed to run shortcut '%s': %s", name.c_str(), run.detail.c_str());
            break;
        case ShortcutRun::Outcome::failed: {
            const QString errorOutput = QString::fromUtf8(run.detail);
            // The temporary behind qPrintable lives until the end of the log call, which is long
            // enough for its pointer.
            qCCritical(lcTextInjection, "Shortcut '%s' failed: %s", name.c_str(),
                       errorOutput.isEmpty() ? "Unknown error" : qPrintable(errorOutput));
            break;
        }
        case ShortcutRun::Outcome::timedOut:
            qCCritical(lcTextInjection, "Shortcut '%s' did not finish in time and was stopped", name.c_str());
            break;
    }
    co_return std::unexpected(InjectionError::shortcutFailed(name));
}

}  // namespace corvane
