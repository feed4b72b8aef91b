#pragma once

#include "host/platform/network/ComputerName.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>

namespace corvane {

// The pretty host name from systemd's hostname1 service (PrettyHostname), else the host name.
// The pretty name is asked for without waiting and followed as it changes, so reading the name
// never blocks; until the answer comes, and where hostname1 is not available, the host name
// stands alone.
class SystemComputerName final : public QObject, public ComputerName {
    Q_OBJECT
public:
    explicit SystemComputerName(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);

    std::optional<std::string> localizedName() const override;

private Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void requestPrettyHostname();

    QDBusConnection bus_;
    QString prettyHostname_;
};

}  // namespace corvane
