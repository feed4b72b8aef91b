/*
 * Checks a button's URL pattern, asks the browser layer for a matching tab and reports the result
 * twice: to the user as notifications and to the caller as an outcome. The notifications run
 * beside the switch, so a slow or failing notification service neither delays nor changes that
 * outcome.
 */
#include "host/actions/TabSwitchAction.h"

#include "host/actions/BrowserTabSwitching.h"
#include "host/actions/TextInjectionLog.h"
#include "host/platform/notifications/Notifications.h"

namespace corvane {

namespace {

// Takes the strings by value because nobody awaits this task: its frame must own them after the
// caller's are gone. `notifications` is only referenced and must outlive it.
QCoro::Task<void> showAndLogFailure(Notifications& notifications, std::string title, std::string body) {
    const auto shown = co_await notifications.show(std::move(title), std::move(body));
    if (!shown) qCCritical(lcTextInjection, "Failed to show notification: %s", shown.error().c_str());
}

}  // namespace

void TabSwitchAction::showNotification(std::string title, std::string body) {
    // Not awaited: the task runs on by itself until the notification service answered.
    showAndLogFailure(notifications_, std::move(title), std::move(body));
}

QCoro::Task<ActionOutcome> TabSwitchAction::executeSwitchTab(ButtonConfig button) {
    // A missing or empty pattern is refused before the user sees any notification.
    if (!button.url || button.url->empty()) {
        qCCritical(lcTextInjection, "Button '%s' has no URL pattern configured", button.id.c_str());
        co_return std::unexpected(InjectionError::missingURL(button.id));
    }
    const std::string pattern = *button.url;
    qCInfo(lcTextInjection, "Switching to browser tab matching: %s", pattern.c_str());
    showNotification("Searching for tab", pattern);

    const auto switched = co_await tabs_.switchToTab(pattern, button.resolvedURLMatchMode());
    if (!switched) {
        const std::string description = switched.error().describe();
        showNotification("Tab Not Found", description);
        co_return std::unexpected(InjectionError::browserError(description));
    }
    showNotification("Tab Found", "Switched to " + pattern);
    co_return ActionOutcome{};
}

}  // namespace corvane
