#pragma once

#include <qcoro/qcorotask.h>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <string>

namespace corvane {

class Clock;

// How one run of a child process ended.
struct ProcessRun {
    enum class Outcome {
        completed,
        // The program could not be started; `detail` says why.
        notStarted,
        // The program ended with a non-zero status or by a signal; `detail` holds its error output.
        failed,
        // The run took longer than allowed and was ended.
        timedOut,
    };
    Outcome outcome = Outcome::completed;
    int exitCode = 0;
    std::string detail{};

    bool operator==(const ProcessRun&) const = default;
};

// How much of a program's error output runBoundedProcess keeps.
inline constexpr qsizetype keptErrorOutput = 16 * 1024;

// Runs a program with its arguments as a list, no shell, and awaits its end. It gets no
// input, its output goes to ours, and its error output is read as it comes (so a talkative
// program cannot stall) and kept up to `keptErrorOutput` bytes. A run that outlasts `bound`
// is ended with its whole process group.
QCoro::Task<ProcessRun> runBoundedProcess(Clock& clock, QString program, QStringList arguments,
                                          std::chrono::milliseconds bound);

}  // namespace corvane
