#pragma once

#include <qcoro/qcorotask.h>

#include <string>

namespace corvane {

// How one run of a named shortcut ended.
struct ShortcutRun {
    enum class Outcome {
        completed,
        // The tool could not be started; `detail` says why.
        notStarted,
        // The tool ended with a non-zero status or by a signal; `detail` holds its error output.
        failed,
        // The run took longer than allowed and was ended.
        timedOut,
    };
    Outcome outcome = Outcome::completed;
    int exitCode = 0;
    std::string detail{};

    bool operator==(const ShortcutRun&) const = default;
};

// Runs the user's shortcuts by name with the shortcuts tool.
class ShortcutRunner {
public:
    virtual ~ShortcutRunner() = default;

    virtual QCoro::Task<ShortcutRun> run(std::string name) = 0;
};

}  // namespace corvane
