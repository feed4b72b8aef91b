#pragma once

#include "core/model/VSCodeWindow.h"

#include <qcoro/qcorotask.h>

#include <vector>

namespace corvane {

// What the live-section loader needs of the VS Code service: the open windows, front to back,
// at most 50; an empty list when there are none.
class VSCodeWindowListing {
public:
    virtual ~VSCodeWindowListing() = default;

    virtual QCoro::Task<std::vector<VSCodeWindow>> getVSCodeWindows() = 0;
};

}  // namespace corvane
