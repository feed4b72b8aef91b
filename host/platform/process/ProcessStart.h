#pragma once

#include <qcoro/qcorotask.h>
#include <QtCore/QProcess>

namespace corvane {

// Waits until a process that was just started runs or has failed to start. QCoro's
// waitForStarted() only listens for the start and waits out its whole time-out when the
// program cannot be started; this listens for both.
QCoro::Task<bool> processStarted(QProcess& process);

}  // namespace corvane
