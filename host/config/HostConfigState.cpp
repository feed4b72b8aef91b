#include "host/config/HostConfigState.h"

#include <utility>

namespace corvane {

HostConfigState::HostConfigState(QObject* parent) : QObject(parent) {}

HostConfigState::~HostConfigState() = default;

std::optional<Config> HostConfigState::installConfigured(Config config) {
    Q_EMIT configuredWillChange(config);
    std::optional<Config> replaced = std::exchange(configured_, std::move(config));
    // The index follows at once: it keeps alive the pages it read, which are then this deck's.
    configuredGroups_.of(*configured_);
    Q_EMIT configuredChanged();
    return replaced;
}

void HostConfigState::installEffective(Config config) {
    Q_EMIT effectiveWillChange(config);
    // The index views the pages, which a deck keeps in place when it moves.
    if (effectiveButtons_) {
        effectiveButtons_->follow(*effective_, config);
    } else if (!effective_ && !indexingHeld_) {
        // The first deck comes with the start, before phones can connect: its index waits for
        // the event loop, so serving does not wait for it.
        indexEffectiveLater();
    }
    effective_ = std::move(config);
    Q_EMIT effectiveChanged();
}

std::optional<std::size_t> HostConfigState::effectivePageHoldingButton(std::string_view buttonId) const {
    if (!effective_) return std::nullopt;
    indexEffective();
    return effectiveButtons_->pageHolding(buttonId);
}

const DiscoveredGroups& HostConfigState::configuredInjectedGroups() const {
    static const DiscoveredGroups none;
    return configured_ ? configuredGroups_.of(*configured_) : none;
}

void HostConfigState::releaseIndexing() {
    if (!std::exchange(indexingHeld_, false)) return;
    if (effective_ && !effectiveButtons_) indexEffectiveLater();
}

void HostConfigState::indexEffectiveLater() {
    QMetaObject::invokeMethod(
        this, [this] { indexEffective(); }, Qt::QueuedConnection);
}

void HostConfigState::indexEffective() const {
    if (effective_ && !effectiveButtons_) effectiveButtons_.emplace(*effective_);
}

}  // namespace corvane
