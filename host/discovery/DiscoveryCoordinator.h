#pragma once

#include "host/discovery/DiscoveredGroups.h"
#include "host/discovery/DiscoveryService.h"
#include "host/platform/time/Clock.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace corvane {

// Keeps the discovered groups of push-capable providers current. When subscribed providers
// signal changes, it waits until none has signalled for the debounce interval, discovers
// the signalling entries again, replaces their groups in its copy of all discovered groups
// and, when that copy changed, hands the whole copy to `onDiscoveryChanged` (a copy that shares
// the entries). A page a re-scan finds as it was keeps its earlier entries, shared with the
// copies handed out before.
//
// Each subscribed provider has exactly one listener, whatever the number of its entries: a
// signal counts for every provider id subscribed on it. A provider id subscribed again
// moves to the later entry's provider, and a provider left without ids stops being heard.
//
// Main thread only. A re-scan awaits its providers, which run off the main thread, and runs
// alone: changes that fall due meanwhile are re-scanned after it. What it found is dropped
// when the coordinator was initialised or subscribed again while it waited, or a whole
// discovery started.
class DiscoveryCoordinator : public QObject {
    Q_OBJECT

public:
    using ChangeCallback = std::function<void(DiscoveredGroups)>;

    static constexpr std::chrono::milliseconds debounceInterval{500};

    // `service` re-discovers the signalling entries; the debounce runs on `clock`. Both must
    // outlive the coordinator.
    DiscoveryCoordinator(DiscoveryService& service, Clock& clock, QObject* parent = nullptr);
    // Ends every subscription, stopping the providers' monitoring.
    ~DiscoveryCoordinator() override;

    // Receives all discovered groups (every page) after a re-scan that changed them.
    ChangeCallback onDiscoveryChanged;

    // Sets the discovered groups that re-scans compare against and update. Subscriptions
    // and a running debounce are left as they are.
    void initialize(DiscoveredGroups currentGroups);

    // Makes these entries the monitored ones, ending every earlier subscription first.
    void subscribe(std::vector<DiscoveryService::PushProviderEntry> providers);

    // Ends every subscription: nothing is heard, pending changes are forgotten, a waiting
    // re-scan is dropped and the providers stop monitoring.
    void unsubscribeAll();

    const DiscoveredGroups& currentGroups() const { return currentGroups_; }
    // Whether a re-scan is waiting for its providers.
    bool isRescanning() const { return flushing_; }

private:
    void listen(const std::string& providerId, PushToolProvider* provider);
    void providerSignalled(PushToolProvider* provider);
    void handleProviderChanged(const std::string& providerId);
    void flushPendingChanges();
    QCoro::Task<> flush();
    QCoro::Task<> rescanPending();

    DiscoveryService& service_;
    Clock& clock_;
    DiscoveredGroups currentGroups_;
    // Provider ids that signalled since the last re-scan.
    std::set<std::string> pendingProviders_;
    // Provider id → the provider heard for it.
    std::map<std::string, PushToolProvider*> listenedIds_;
    // The one listener of each heard provider.
    std::map<PushToolProvider*, QMetaObject::Connection> listeners_;
    std::unique_ptr<ScheduledCall> debounceTask_;
    bool flushing_ = false;
    bool flushAgain_ = false;
    // Counts initialisations and subscriptions; a re-scan begun under another one is dropped.
    std::uint64_t generation_ = 0;
    // The subscribed entries, in the order given; they keep their providers alive.
    std::vector<DiscoveryService::PushProviderEntry> providerRegistry_;
};

}  // namespace corvane
