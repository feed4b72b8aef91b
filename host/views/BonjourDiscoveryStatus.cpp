/*
 * Adapts the DNS-SD advertiser to the interface the health check reads. Nothing is cached: each
 * getter asks the advertiser at the time of the call. The advertiser's state signal is passed on
 * as changed(), which carries no value, so a listener reads the getters again.
 */
#include "host/views/BonjourDiscoveryStatus.h"

#include "host/server/BonjourAdvertiser.h"

namespace corvane {

BonjourDiscoveryStatus::BonjourDiscoveryStatus(const BonjourAdvertiser& advertiser, QObject* parent)
    : DiscoveryStatus(parent), advertiser_(advertiser) {
    connect(&advertiser, &BonjourAdvertiser::stateChanged, this, &DiscoveryStatus::changed);
}

bool BonjourDiscoveryStatus::isAdvertising() const { return advertiser_.isAdvertising(); }
std::optional<std::string> BonjourDiscoveryStatus::advertisedName() const { return advertiser_.advertisedName(); }
std::optional<std::string> BonjourDiscoveryStatus::lastError() const { return advertiser_.lastError(); }

}  // namespace corvane
