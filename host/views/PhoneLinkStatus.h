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

// Values set by tests, counting the restarts.
class SimulatedPhoneLinkStatus final : public PhoneLinkStatus {
    Q_OBJECT
public:
    using PhoneLinkStatus::PhoneLinkStatus;

    std::string pairingCode() const override { return pairingCode_; }
    bool isRunning() const override { return running_; }
    int port() const override { return port_; }
    int connectedClientCount() const override { return clients_; }
    std::optional<PhoneLinkError> error() const override { return error_; }
    void restartFromHealthCheck() override { ++restarts; }

    void setPairingCode(std::string code) { update(pairingCode_, std::move(code)); }
    void setRunning(bool running) { update(running_, running); }
    void setPort(int port) { update(port_, port); }
    void setConnectedClientCount(int count) { update(clients_, count); }
    void setError(std::optional<PhoneLinkError> error) { update(error_, std::move(error)); }

    int restarts = 0;

private:
    template <class T>
    void update(T& field, T value) {
        field = std::move(value);
        Q_EMIT changed();
    }

    std::string pairingCode_ = "000000";
    bool running_ = false;
    int port_ = 0;
    int clients_ = 0;
    std::optional<PhoneLinkError> error_;
};

}  // namespace corvane
