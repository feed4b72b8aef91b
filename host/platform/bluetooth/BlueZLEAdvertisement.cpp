/*
 * Holds the data BlueZ reads from the exported advertisement and hands the bus name of whoever
 * calls Release to the handler, which judges it.
 */
#include "host/platform/bluetooth/BlueZLEAdvertisement.h"

#include <QtDBus/QDBusMessage>

namespace corvane {

BlueZLEAdvertisement::BlueZLEAdvertisement(QObject* parent) : QObject(parent) {}

void BlueZLEAdvertisement::setData(QStringList serviceUUIDs, QString localName) {
    serviceUUIDs_ = std::move(serviceUUIDs);
    localName_ = std::move(localName);
}

void BlueZLEAdvertisement::Release() {
    // message() is valid only during a D-Bus call, so calledFromDBus() is asked first.
    if (releaseHandler_ && calledFromDBus()) releaseHandler_(message().service());
}

}  // namespace corvane
