#pragma once

#include "host/views/DiscoveryStatus.h"

namespace corvane {

class BonjourAdvertiser;

// The health check's view of the DNS-SD advertiser (which must outlive it).
class BonjourDiscoveryStatus final : public DiscoveryStatus {
    Q_OBJECT
public:
    explicit BonjourDiscoveryStatus(const BonjourAdvertiser& advertiser, QObject* parent = nullptr);

    bool isAdvertising() const override;
    std::optional<std::string> advertisedName() const override;
    std::optional<std::string> lastError() const override;

private:
    const BonjourAdvertiser& advertiser_;
};

}  // namespace corvane
