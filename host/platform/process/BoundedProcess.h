#pragma once

#include <qcoro/qcorotask.h>
#include <QtCore/QByteArray>
#include <QtCore/QObject>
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
        // The program could not be started (no such program, or no such working folder);
        // `detail` says why.
        notStarted,
        // The program ended with a non-zero status or by a signal, or its collected output
        // passed its cap and it was ended; `detail` holds its error output.
        failed,
        // The run took longer than allowed and was ended.
        timedOut,
    };
    Outcome outcome = Outcome::completed;
    int exitCode = 0;
    std::string detail{};
    // The standard output of a run that collects it, as far as it came.
    QByteArray output{};
    // A failed run that ended by a signal rather than with a status.
    bool endedBySignal = false;

    bool operator==(const ProcessRun&) const = default;
};

// How much of a program's error output a run keeps.
inline constexpr qsizetype keptErrorOutput = 16 * 1024;

// Where a run happens and what becomes of its standard output.
struct ProcessOptions {
    // The folder the program runs in; empty for the host's own.
    QString workingFolder{};
    // Standard output is collected into ProcessRun::output instead of going to ours. A program
    // whose output passes `maxOutput` is ended with its process group and the run fails.
    bool collectOutput = false;
    qsizetype maxOutput = 32 * 1024 * 1024;
    // Where a program still running at the bound goes on, instead of being ended: a child of
    // this object (ended with it, or deleted once it ends), its output and error output going
    // to ours. The run then ends as timedOut. For programs that may stay to run what they
    // started, such as the desktop's opener.
    QObject* keepRunningIn = nullptr;
};

// Runs a program with its arguments as a list, no shell, and awaits its end. It gets no
// input; its standard output goes to ours unless the options collect it; its error output is
// read as it comes (so a talkative program cannot stall) and kept up to `keptErrorOutput`
// bytes. The program runs in a process group of its own, and a run that outlasts `bound` is
// ended with that whole group.
QCoro::Task<ProcessRun> runBoundedProcess(Clock& clock, QString program, QStringList arguments,
                                          std::chrono::milliseconds bound, ProcessOptions options = {});

// The same run for code that must have the answer before it goes on and runs on a thread of
// its own (a discovery provider on its worker): the calling thread runs a local event loop,
// timed by the real clock, until the run ends. Never called on the main thread, whose
// services must not run inside another's wait.
ProcessRun runBoundedProcessWaiting(QString program, QStringList arguments, std::chrono::milliseconds bound,
                                    ProcessOptions options = {});

}  // namespace corvane
