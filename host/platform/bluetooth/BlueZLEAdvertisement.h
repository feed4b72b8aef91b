#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusContext>

#include <functional>

namespace corvane {

// The advertisement object BlueZ reads when it is registered: an org.bluez.LEAdvertisement1
// of type "peripheral" with service UUIDs and a local name. BlueZ calls Release when it drops
// the advertisement by itself; the release handler gets the caller's bus name to check it.
class BlueZLEAdvertisement final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.bluez.LEAdvertisement1")
    Q_PROPERTY(QString Type READ type)
    Q_PROPERTY(QStringList ServiceUUIDs READ serviceUUIDs)
    Q_PROPERTY(QString LocalName READ localName)

public:
    // Its properties and slots are what gets exported.
    static constexpr auto exportedContents = QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSlots;

    explicit BlueZLEAdvertisement(QObject* parent = nullptr);

    QString type() const { return QStringLiteral("peripheral"); }
    QStringList serviceUUIDs() const { return serviceUUIDs_; }
    QString localName() const { return localName_; }

    void setData(QStringList serviceUUIDs, QString localName);
    void setReleaseHandler(std::function<void(const QString& sender)> handler) { releaseHandler_ = std::move(handler); }

public Q_SLOTS:
    void Release();

private:
    QStringList serviceUUIDs_;
    QString localName_;
    std::function<void(const QString& sender)> releaseHandler_;
};

}  // namespace corvane
