/*
 * Hands a live item to the service that can act on it and turns the service's answer into the
 * outcome of the press. The items are taken by value, so each coroutine keeps its own copy while
 * it waits for the service.
 */
#include "host/actions/LiveItemActions.h"

#include "host/actions/ApplicationActions.h"
#include "host/actions/BrowserTabSwitching.h"
#include "host/actions/SpaceSwitching.h"
#include "host/actions/TextInjectionLog.h"
#include "host/actions/VSCodeWindowFocusing.h"

namespace corvane {

QCoro::Task<ActionOutcome> LiveItemActions::switchToTab(BrowserTab tab) {
    qCInfo(lcTextInjection, "Switching to browser tab: %s", tab.title.c_str());
    // The tab is addressed by its window and tab positions from the listing, not by its id.
    const auto switched = co_await tabs_.switchToTabByIndex(tab.windowIndex, tab.tabIndex, browserOfTab(tab.browser));
    if (!switched) co_return std::unexpected(InjectionError::browserError(switched.error().describe()));
    co_return ActionOutcome{};
}

QCoro::Task<ActionOutcome> LiveItemActions::focusWindow(VSCodeWindow window) {
    qCInfo(lcTextInjection, "Focusing VS Code window: %s", window.projectName.c_str());
    const auto focused = co_await vscode_.focusWindow(window.folderPath, window.projectName);
    if (!focused) co_return std::unexpected(InjectionError::vscodeFocusFailed(focused.error().describe()));
    co_return ActionOutcome{};
}

QCoro::Task<ActionOutcome> LiveItemActions::switchToSpace(MacSpace space) {
    qCInfo(lcTextInjection, "Switching to workspace: %lld (%s)", static_cast<long long>(space.number),
           space.label.c_str());
    const auto switched = co_await spaces_.switchToSpace(space);
    if (!switched) co_return std::unexpected(InjectionError::spaceSwitchFailed(switched.error().describe()));
    co_return ActionOutcome{};
}

QCoro::Task<ActionOutcome> LiveItemActions::openDockItem(DockApp item) {
    qCInfo(lcTextInjection, "Executing dock item: %s", item.label.c_str());
    // A folder takes precedence; the bundle id is used only without one. Both calls already answer
    // with an ActionOutcome, so their errors pass through unchanged.
    if (item.folderPath) co_return co_await applications_.openFolder(*item.folderPath);
    co_return co_await applications_.executeLaunchApp(item.bundleId);
}

}  // namespace corvane
