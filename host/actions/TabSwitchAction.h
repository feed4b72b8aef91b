#pragma once

#include "core/model/ButtonConfig.h"
#include "host/actions/InjectionError.h"

#include <qcoro/qcorotask.h>

namespace corvane {

class BrowserTabSwitching;
class Notifications;

// Brings the first browser tab whose address matches a "switchTab" button's pattern to the
// front, telling the user by notification what it looked for and what came of it.
class TabSwitchAction {
public:
    TabSwitchAction(BrowserTabSwitching& tabs, Notifications& notifications)
        : tabs_(tabs), notifications_(notifications) {}

    QCoro::Task<ActionOutcome> executeSwitchTab(ButtonConfig button);

private:
    // Shown without waiting for it; a failure is only logged.
    void showNotification(std::string title, std::string body);

    BrowserTabSwitching& tabs_;
    Notifications& notifications_;
};

}  // namespace corvane
