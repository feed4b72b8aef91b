/*
 * Holds the advertised values that D-Bus reads as properties, and forwards BlueZ's Release to the
 * handler, if one is set.
 */
#include "host/platform/BlueZLEAdvertisement.h"

namespace corvane {

BlueZLEAdvertisement::BlueZLEAdvertisement(QObject* object) : QDBusAbstractAdaptor(object) {}

void BlueZLEAdvertisement::setData(QStringList serviceUUIDs, QString localName) {
    serviceUUIDs_ = std::move(serviceUUIDs);
    localName_ = std::move(localName);
}

void BlueZLEAdvertisement::Release() {
    if (releaseHandler_) releaseHandler_();
}

}  // namespace corvane
