#include "host/config/HostConfigState.h"

namespace corvane {

HostConfigState::HostConfigState(QObject* parent) : QObject(parent) {}

HostConfigState::~HostConfigState() = default;

void HostConfigState::installConfigured(Config config) {
    Q_EMIT configuredWillChange(config);
    configured_ = std::move(config);
    Q_EMIT configuredChanged();
}

void HostConfigState::installEffective(Config config) {
    Q_EMIT effectiveWillChange(config);
    effective_ = std::move(config);
    Q_EMIT effectiveChanged();
}

}  // namespace corvane
