#pragma once

#include <qcoro/qcorotask.h>

#include <string>

namespace corvane {

// Whether the host may drive the desktop's windows and workspaces, as its automation services
// do. Answers within a few seconds; no answer in time counts as no.
class AutomationChecker {
public:
    virtual ~AutomationChecker() = default;
    virtual QCoro::Task<bool> checkSystemEventsPermission() = 0;
    // The way the windows are reached, as the health check names it; empty where it needs no
    // name.
    virtual std::string route() const { return {}; }
    // Why the windows cannot be reached, in the user's words; empty for the general sentence.
    virtual std::string missingRoute() const { return {}; }
};

}  // namespace corvane
