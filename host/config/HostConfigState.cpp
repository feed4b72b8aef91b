#include "host/config/HostConfigState.h"

#include <utility>

namespace corvane {

HostConfigState::HostConfigState(QObject* parent) : QObject(parent) {}

HostConfigState::~HostConfigState() = default;

std::optional<Config> HostConfigState::installConfigured(Config config) {
    Q_EMIT configuredWillChange(config);
    std::optional<Config> replaced = std::exchange(configured_, std::move(config));
    Q_EMIT configuredChanged();
    return replaced;
}

void HostConfigState::installEffective(Config config) {
    Q_EMIT effectiveWillChange(config);
    // The index views the pages, which a deck keeps in place when it moves.
    if (effective_) {
        effectiveButtons_->follow(*effective_, config);
    } else {
        effectiveButtons_.emplace(config);
    }
    effective_ = std::move(config);
    Q_EMIT effectiveChanged();
}

std::optional<std::size_t> HostConfigState::effectivePageHoldingButton(std::string_view buttonId) const {
    if (!effective_) return std::nullopt;
    return effectiveButtons_->pageHolding(buttonId);
}

}  // namespace corvane
