#pragma once

// Waiting in tests: run the event loop until something happened, with a bound so a fault
// fails the test instead of hanging it.

#include <qcoro/qcorotask.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>

#include <chrono>
#include <optional>
#include <utility>

namespace corvane::host_test {

// The bound on a wait for other programs of the test desktop: a window manager framing,
// focusing or listing a window, a program starting up to show one or handling keys. A busy
// machine can hold them up for many seconds; a test waits this long only when it fails.
inline constexpr std::chrono::seconds desktopWaitBound{60};
// The same in milliseconds, for Qt's waits.
inline constexpr int desktopWaitBoundMs = static_cast<int>(std::chrono::milliseconds{desktopWaitBound}.count());

// Processes events until `condition()` holds or `timeout` passes; returns whether it held.
template <class Condition>
bool waitUntil(Condition&& condition, std::chrono::milliseconds timeout = std::chrono::seconds{10}) {
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// Processes the events that are due now, and those they cause, for a short while.
inline void processEventsFor(std::chrono::milliseconds span) {
    QDeadlineTimer deadline(span);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs a coroutine to its end inside a nested event loop and returns its value.
template <class T>
T run(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

// Lets a started coroutine run on while the test goes on (advancing a simulated clock, say),
// and keeps its value in `result` once it ends.
template <class T>
void keepResult(QCoro::Task<T> task, std::optional<T>& result) {
    [](QCoro::Task<T> task, std::optional<T>& result) -> QCoro::Task<> { result = co_await std::move(task); }(
                                                          std::move(task), result);
}

}  // namespace corvane::host_test
