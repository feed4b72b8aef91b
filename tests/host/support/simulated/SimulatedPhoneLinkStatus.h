/*
 * Stands in for the phone link's status with plain fields that a test writes and the code under
 * test reads. The setters share one path, which stores the value and then emits changed(), so
 * listeners learn of a change as they would from a signal source.
 */
#pragma once

#include "host/views/PhoneLinkStatus.h"

#include <optional>
#include <string>
#include <utility>

namespace corvane {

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
    // Only counts: the running state stays as it was and changed() is not emitted.
    void restartFromHealthCheck() override { ++restarts; }

    void setPairingCode(std::string code) { update(pairingCode_, std::move(code)); }
    void setRunning(bool running) { update(running_, running); }
    void setPort(int port) { update(port_, port); }
    void setConnectedClientCount(int count) { update(clients_, count); }
    void setError(std::optional<PhoneLinkError> error) { update(error_, std::move(error)); }

    int restarts = 0;

private:
    // Stores before emitting, so a slot that reads the getters sees the new value. Equal values
    // are not filtered: setting port 0 over 0 still emits.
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
