#pragma once

#include <qcoro/qcorotask.h>

namespace corvane {

// Whether the host may drive the desktop's windows and workspaces, as its automation services
// do. Answers within a few seconds; no answer in time counts as no.
class AutomationChecker {
public:
    virtual ~AutomationChecker() = default;
    virtual QCoro::Task<bool> checkSystemEventsPermission() = 0;
};

}  // namespace corvane
