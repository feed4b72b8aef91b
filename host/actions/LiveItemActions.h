#pragma once

#include "core/model/BrowserTab.h"
#include "core/model/DockApp.h"
#include "core/model/MacSpace.h"
#include "core/model/VSCodeWindow.h"
#include "host/actions/InjectionError.h"

#include <qcoro/qcorotask.h>

namespace corvane {

class ApplicationActions;
class BrowserTabSwitching;
class SpaceSwitching;
class VSCodeWindowFocusing;

// Runs a pressed live item: brings a listed browser tab or VS Code window to the front,
// switches to a Space, or opens a Dock item (its folder, or its application). The services'
// own errors become the press's errors with their descriptions.
class LiveItemActions {
public:
    LiveItemActions(BrowserTabSwitching& tabs, VSCodeWindowFocusing& vscode, SpaceSwitching& spaces,
                    ApplicationActions& applications)
        : tabs_(tabs), vscode_(vscode), spaces_(spaces), applications_(applications) {}

    QCoro::Task<ActionOutcome> switchToTab(BrowserTab tab);
    QCoro::Task<ActionOutcome> focusWindow(VSCodeWindow window);
    QCoro::Task<ActionOutcome> switchToSpace(MacSpace space);
    QCoro::Task<ActionOutcome> openDockItem(DockApp item);

private:
    BrowserTabSwitching& tabs_;
    VSCodeWindowFocusing& vscode_;
    SpaceSwitching& spaces_;
    ApplicationActions& applications_;
};

}  // namespace corvane
