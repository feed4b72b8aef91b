#pragma once

#include "core/model/VSCodeWindow.h"

#include <qcoro/qcorotask.h>

#include <vector>

namespace corvane {

// What the live-section loader needs of the VS Code service: its open windows.
class VSCodeWindowListing {
public:
    virtual ~VSCodeWindowListing() = default;

    // At most 50; empty when there are none. Never fails.
    virtual QCoro::Task<std::vector<VSCodeWindow>> getVSCodeWindows() = 0;
};

}  // namespace corvane
