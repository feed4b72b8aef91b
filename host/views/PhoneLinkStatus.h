#pragma once

#include "host/views/PhoneLinkError.h"

#include <QtCore/QObject>

#include <optional>
#include <string>

namespace corvane {

// What the host's windows read of the phone link server, and the one thing they ask of it.
class PhoneLinkStatus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The six-digit code a phone pairs with.
    virtual std::string pairingCode() const = 0;
    // The listener is ready.
    virtual bool isRunning() const = 0;
    // The port of the listener's last start; 0 before the first.
    virtual int port() const = 0;
    // Authenticated phones.
    virtual int connectedClientCount() const = 0;
    virtual std::optional<PhoneLinkError> error() const = 0;

    // Stops the listener and every connection and starts again on the same port, after
    // clearing the error and any automatic retry.
    virtual void restartFromHealthCheck() = 0;

Q_SIGNALS:
    // Any of the values above changed.
    void changed();
};

}  // namespace corvane
