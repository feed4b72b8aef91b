#pragma once

#include <QtCore/QProcess>

#include <csignal>

namespace corvane::host_test {

// How long a private test service may take to start.
inline constexpr int serviceStartTimeoutMs = 10000;

// Ends a test service's process: continued first, in case a test stopped it, then asked to
// terminate, and killed when it does not.
inline void stopServiceProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(process.processId()), SIGCONT);
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

}  // namespace corvane::host_test
