/*
 * Turns Qt's reachability reports into a satisfied or unsatisfied status for one handler. The
 * factory makes sure a QNetworkInformation backend is loaded before it builds a monitor, and the
 * monitor relies on that shared instance. Construction subscribes to changes and queues one report
 * of the current state, so the handler hears both through statusOf.
 */
#include "host/platform/network/QtNetworkPathMonitor.h"

#include <QtCore/QMetaObject>
#include <QtNetwork/QNetworkInformation>

namespace corvane {

namespace {

NetworkPathStatus statusOf(QNetworkInformation::Reachability reachability) {
    switch (reachability) {
        case QNetworkInformation::Reachability::Local:
        case QNetworkInformation::Reachability::Site:
        case QNetworkInformation::Reachability::Online: return NetworkPathStatus::satisfied;
        case QNetworkInformation::Reachability::Disconnected:
        case QNetworkInformation::Reachability::Unknown: break;
    }
    // Also reached by a value outside the listed enumerators, so an unfamiliar reachability counts
    // as no path.
    return NetworkPathStatus::unsatisfied;
}

}  // namespace

NetworkPathMonitor::Factory QtNetworkPathMonitor::factory() {
    return [](Handler handler) -> std::unique_ptr<NetworkPathMonitor> {
        // The default backend on Linux is NetworkManager's; where it does not run, any backend that
        // tells reachability will do (GLib's follows the kernel's routes).
        if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend() &&
            !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
            return nullptr;
        return std::make_unique<QtNetworkPathMonitor>(std::move(handler));
    };
}

QtNetworkPathMonitor::QtNetworkPathMonitor(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
    // The instance must exist by now: reportCurrent dereferences it without a check.
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) { handler_(statusOf(reachability)); });
    // Queued so that the handler does not run inside the constructor, before the caller holds the
    // monitor. The reachability is read when the call runs, not here.
    QMetaObject::invokeMethod(this, &QtNetworkPathMonitor::reportCurrent, Qt::QueuedConnection);
}

void QtNetworkPathMonitor::reportCurrent() { handler_(statusOf(QNetworkInformation::instance()->reachability())); }

}  // namespace corvane
