#include "host/platform/process/ProcessStart.h"

#include "host/platform/base/QueuedWake.h"

#include <memory>

namespace corvane {

QCoro::Task<bool> processStarted(QProcess& process) {
    if (process.state() != QProcess::Starting) co_return process.state() == QProcess::Running;
    // The slot takes the state alone: Qt passes the private-signal tag that ends the signal's
    // arguments as a null pointer, which a slot taking every argument (QCoro's signal awaiter)
    // would bind a reference to. The state is noted when it changes, since a quick program may
    // have ended again by the time the wait resumes.
    const auto settled = QueuedWake::make();
    const auto running = std::make_shared<bool>(false);
    const QMetaObject::Connection connection =
        QObject::connect(&process, &QProcess::stateChanged, &process, [settled, running](QProcess::ProcessState state) {
            if (state == QProcess::Starting) return;
            *running = state == QProcess::Running;
            settled->wake();
        });
    QueuedWake::Awaiter woken{settled};
    co_await woken;
    QObject::disconnect(connection);
    co_return *running;
}

}  // namespace corvane
