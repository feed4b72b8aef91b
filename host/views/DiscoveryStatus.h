#pragma once

#include <QtCore/QObject>

#include <optional>
#include <string>

namespace corvane {

// What the health check reads of the advertiser that lets phones find the host.
class DiscoveryStatus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isAdvertising() const = 0;
    virtual std::optional<std::string> advertisedName() const = 0;
    virtual std::optional<std::string> lastError() const = 0;

Q_SIGNALS:
    void changed();
};

// Values set by tests.
class SimulatedDiscoveryStatus final : public DiscoveryStatus {
    Q_OBJECT
public:
    using DiscoveryStatus::DiscoveryStatus;

    bool isAdvertising() const override { return advertising_; }
    std::optional<std::string> advertisedName() const override { return name_; }
    std::optional<std::string> lastError() const override { return error_; }

    void set(bool advertising, std::optional<std::string> name, std::optional<std::string> error) {
        advertising_ = advertising;
        name_ = std::move(name);
        error_ = std::move(error);
        Q_EMIT changed();
    }

private:
    bool advertising_ = false;
    std::optional<std::string> name_;
    std::optional<std::string> error_;
};

}  // namespace corvane
