#pragma once

#include "core/model/Config.h"
#include "host/config/HostConfigReading.h"
#include "host/config/InjectedGroupsIndex.h"

#include <QtCore/QObject>

#include <optional>

namespace corvane {

// The host's one copy of the configured deck (the deck file with discovered groups and
// transcriptions injected) and the effective deck (what phones see: the configured deck with
// the live lists and the running server port). Shared by reference; the services that only
// read it hold it as HostConfigReading. Main thread only.
//
// Each install first announces the new deck (…WillChange, with the new value: the property
// still holds the old one), then stores it and says so (…Changed). Neither deck ever returns
// to absent.
class HostConfigState final : public QObject, public HostConfigReading {
    Q_OBJECT
public:
    explicit HostConfigState(QObject* parent = nullptr);
    ~HostConfigState() override;

    const std::optional<Config>& configured() const override { return configured_; }
    const std::optional<Config>& effective() const override { return effective_; }
    // From an index of the effective deck, which follows each install; only a look-up before
    // the event loop has run since the first install builds it.
    std::optional<std::size_t> effectivePageHoldingButton(std::string_view buttonId) const override;
    // The configured deck's injected groups (DiscoveryGroupInjection::injectedGroups), read
    // again at each install from the pages it changed; empty while no deck is configured.
    const DiscoveredGroups& configuredInjectedGroups() const;

    // Returns the deck it replaced, for a caller that compares the two.
    std::optional<Config> installConfigured(Config config);
    void installEffective(Config config);

    // While held, the first deck's index waits (a look-up still builds it): the start has
    // better things to do before phones can connect. Released, it follows on the next turn
    // of the event loop.
    void holdIndexing() { indexingHeld_ = true; }
    void releaseIndexing();

Q_SIGNALS:
    void configuredWillChange(const corvane::Config& newValue);
    void configuredChanged();
    void effectiveWillChange(const corvane::Config& newValue);
    void effectiveChanged();

private:
    // Builds the effective deck's index if it has none yet.
    void indexEffective() const;
    // Builds it on the next turn of the event loop.
    void indexEffectiveLater();

    std::optional<Config> configured_;
    std::optional<Config> effective_;
    // Present from the first look-up, or the event-loop turn after the first install (or after
    // the indexing was released), on.
    mutable std::optional<DeckButtonIndex> effectiveButtons_;
    mutable InjectedGroupsIndex configuredGroups_;
    bool indexingHeld_ = false;
};

}  // namespace corvane
