#include "host/platform/process/ProcessStart.h"

#include <qcoro/qcorosignal.h>

namespace corvane {

QCoro::Task<bool> processStarted(QProcess& process) {
    while (process.state() == QProcess::Starting) co_await qCoro(&process, &QProcess::stateChanged);
    co_return process.state() == QProcess::Running;
}

}  // namespace corvane
