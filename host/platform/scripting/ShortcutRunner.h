#pragma once

#include "host/platform/process/BoundedProcess.h"

#include <qcoro/qcorotask.h>

#include <string>

namespace corvane {

// How one run of a named shortcut ended.
using ShortcutRun = ProcessRun;

// Runs the user's shortcuts by name with the shortcuts tool.
class ShortcutRunner {
public:
    virtual ~ShortcutRunner() = default;

    virtual QCoro::Task<ShortcutRun> run(std::string name) = 0;
};

}  // namespace corvane
