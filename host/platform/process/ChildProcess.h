#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <expected>
#include <string>

namespace corvane {

// Why a child process gave no output.
struct ChildProcessFailure {
    enum class Kind {
        notStarted,    // the program or the working folder could not be used
        timedOut,      // still running at the time limit; it was killed
        unsuccessful,  // it ended with a non-zero status or by a signal
    };
    Kind kind = Kind::unsuccessful;
    // A sentence for logs.
    std::string description;
};

// One program run to its end with its standard output collected: arguments as a list (no
// shell), standard input and standard error on the null device, the host's environment.
//
// The run blocks the calling thread without running its event loop, and is bounded: a child
// still running at `timeout` is killed together with the processes it started that are still
// its descendants, and the run fails. Standard output is read while the child runs,
// so a large output cannot stall it on a full pipe.
struct ChildProcess {
    QString program;
    QStringList arguments;
    QString workingFolder;
    std::chrono::milliseconds timeout{std::chrono::seconds{10}};

    // The whole standard output of a run that ended with status 0.
    std::expected<QByteArray, ChildProcessFailure> run() const;
};

}  // namespace corvane
