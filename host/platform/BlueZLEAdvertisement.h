#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtDBus/QDBusAbstractAdaptor>

#include <functional>

namespace corvane {

// The advertisement object BlueZ reads when it is registered: an org.bluez.LEAdvertisement1
// of type "peripheral" with service UUIDs and a local name. BlueZ calls Release when it drops
// the advertisement by itself.
class BlueZLEAdvertisement final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.bluez.LEAdvertisement1")
    Q_PROPERTY(QString Type READ type)
    Q_PROPERTY(QStringList ServiceUUIDs READ serviceUUIDs)
    Q_PROPERTY(QString LocalName READ localName)

public:
    // `object` is the exported object the adaptor belongs to.
    explicit BlueZLEAdvertisement(QObject* object);

    QString type() const { return QStringLiteral("peripheral"); }
    QStringList serviceUUIDs() const { return serviceUUIDs_; }
    QString localName() const { return localName_; }

    void setData(QStringList serviceUUIDs, QString localName);
    void setReleaseHandler(std::function<void()> handler) { releaseHandler_ = std::move(handler); }

public slots:
    void Release();

private:
    QStringList serviceUUIDs_;
    QString localName_;
    std::function<void()> releaseHandler_;
};

}  // namespace corvane
