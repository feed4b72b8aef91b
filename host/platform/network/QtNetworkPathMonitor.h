#pragma once

#include "host/platform/network/NetworkPathMonitor.h"

#include <QtCore/QObject>

namespace corvane {

// The network path as QNetworkInformation sees it (its NetworkManager or GLib backend):
// reachability Local, Site and Online are satisfied, Disconnected and Unknown are not.
class QtNetworkPathMonitor final : public QObject, public NetworkPathMonitor {
    Q_OBJECT
public:
    // Monitors over the system's default backend; none when no backend loads.
    static Factory factory();

    explicit QtNetworkPathMonitor(Handler handler, QObject* parent = nullptr);

private:
    void reportCurrent();

    Handler handler_;
};

}  // namespace corvane
