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

}  // namespace corvane
