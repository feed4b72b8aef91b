#pragma once

#include "core/model/ActionResult.h"
#include "core/model/ButtonConfig.h"
#include "core/model/DiscoveryConfig.h"
#include "core/model/ProviderConfig.h"
#include "host/discovery/DiscoveredGroups.h"
#include "host/discovery/GroupBuilds.h"
#include "host/discovery/ProviderCalls.h"
#include "host/discovery/ProviderWorker.h"
#include "host/discovery/PushToolProvider.h"
#include "host/discovery/ToolProvider.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// Turns the deck's discovery block into button groups, and serves the phone's requests for
// a group's further items, an item's children and provider actions.
//
// Its provider registry is fixed when it is made. A discovery records, per discovered
// group, which entry produced it (the routing table) and, for groups with more items than
// delivered, the provider's cursor (the paging table); the requests are answered from
// these.
//
// The service and its tables live on the main thread, which never waits for a provider:
// each provider's discover, fetchMore and fetchChildren run on a thread of its own
// (ProviderWorker, one call at a time per provider), and the actions on the shared pool.
// The calls get copies of what they need, and their pages come back by value to the
// awaiting coroutine, which alone reads and writes the tables. A provider call that ends
// after the service was destroyed changes nothing; the coroutines still waiting for one when
// it is destroyed end then (the service's answers are absent, an action unsuccessful).
class DiscoveryService {
public:
    // How a discovered group is routed back to the entry that produced it.
    struct ProviderRoute {
        // The producing entry's type (a registry key).
        std::string type;
        ProviderConfig config;
    };

    // Where a discovered group's next items start.
    struct GroupPaginationState {
        std::string providerType;
        ProviderConfig providerConfig;
        std::string groupKey;
        // Absent once the last page was fetched; the next request discovers again.
        std::optional<std::string> cursor;
        // Resolved at discovery, so later pages look like the first.
        std::string icon;
        std::string promptTemplate;

        bool operator==(const GroupPaginationState&) const = default;
    };

    // A push-capable provider with the deck entry it serves.
    struct PushProviderEntry {
        std::shared_ptr<PushToolProvider> provider;
        ProviderConfig config;
    };

    // The next items of a group.
    struct GroupItems {
        std::vector<ButtonConfig> buttons;
        bool hasMore = false;
        std::optional<std::int64_t> totalCount;
    };

    // Children of an item; the caller passes `cursor` back for the next ones.
    struct ChildItems {
        std::vector<ButtonConfig> buttons;
        bool hasMore = false;
        std::optional<std::string> cursor;
    };

    // How many further items a group's next page asks for.
    static constexpr std::int64_t nextPageSize = 20;

    // Providers are keyed by their type; of two with one type the first is kept.
    explicit DiscoveryService(std::vector<std::shared_ptr<ToolProvider>> providers);
    ~DiscoveryService();
    DiscoveryService(const DiscoveryService&) = delete;
    DiscoveryService& operator=(const DiscoveryService&) = delete;

    // Runs every entry's provider and gives their groups per target page; within a page,
    // groups follow their entries and each entry's group order. The providers run side by
    // side; the tables are replaced when the last has answered. Absent when a later discovery
    // started meanwhile (that one's groups and tables hold) or the service is gone. Never
    // fails: problems are logged and contribute nothing.
    QCoro::Task<std::optional<DiscoveredGroups>> runDiscovery(DiscoveryConfig config);

    // The entries whose provider can signal changes, in deck order.
    std::vector<PushProviderEntry> pushProviders(const DiscoveryConfig& config) const;

    // Discovers one entry again and replaces the table entries of its provider id with what it
    // found. Absent when a whole discovery started meanwhile or the service is gone.
    QCoro::Task<std::optional<DiscoveredGroups>> rediscoverProvider(ProviderConfig config);
    // Discovers each entry again as rediscoverProvider does, all at once: a provider's entries
    // are handed to its thread together, in this order. One task per entry, in this order.
    std::vector<QCoro::Task<std::optional<DiscoveredGroups>>> rediscoverProviders(std::vector<ProviderConfig> configs);

    // The next page of a discovered group from its stored cursor; absent when the group has
    // no paging entry or its provider is not registered. The stored cursor moves on only if
    // nothing replaced the group's entry while the provider ran.
    QCoro::Task<std::optional<GroupItems>> fetchMoreForGroup(std::string groupId);

    // The children of a discovered item; absent when the group is not routed to a
    // registered provider. Nothing is stored.
    QCoro::Task<std::optional<ChildItems>> fetchChildrenForItem(std::string groupId, std::string buttonId,
                                                                std::optional<std::string> cursor, std::int64_t limit);

    // Runs a provider action on a discovered item, or on the whole group without
    // `buttonId`. The provider runs on a worker; the result is delivered on the calling
    // (main) thread. Always yields a result: an unknown group or provider is unsuccessful.
    QCoro::Task<ActionResult> executeActionForItem(std::string groupId, std::optional<std::string> buttonId,
                                                   std::string actionId, std::optional<ActionContext> context);

    // The tables as they stand, for inspection.
    const std::map<std::string, ProviderRoute>& providerRouting() const { return providerRouting_; }
    const std::map<std::string, GroupPaginationState>& paginationState() const { return paginationState_; }

private:
    ProviderWorker* worker(const std::string& type) const;
    std::shared_ptr<ToolProvider> provider(const std::string& type) const;
    // Turns one entry's discovered page into its groups and records them in the tables; a
    // group found as the entry's page before had it is that page's group.
    DiscoveredGroups groupsOf(const ToolProvider& provider, const ProviderConfig& config, DiscoveryPage page);
    // The rediscovery of one entry once its call (absent for an unknown provider) has answered.
    QCoro::Task<std::optional<DiscoveredGroups>> groupsRediscovered(ProviderConfig config,
                                                                    std::optional<ProviderCall<RediscoveredPage>> call);
    void forgetProviderGroups(const std::string& providerId);
    // The page the entry's last discovery found, lent to its next call; absent when that
    // discovery was for another entry of the provider id or made no groups.
    std::shared_ptr<const DiscoveryPage> lendLastPage(const ProviderConfig& config);
    // Keeps what the entry's discovery made of `page`: its groups and their table entries.
    void remember(const ProviderConfig& config, std::shared_ptr<const DiscoveryPage> page,
                  const DiscoveredGroups& groups);
    // For a page equal to the one the entry's last discovery found: puts back the table
    // entries that discovery made, keeps `page` for the next, and gives the groups it made.
    // Absent when nothing is kept for the entry.
    std::optional<DiscoveredGroups> groupsAgain(const ProviderConfig& config,
                                                std::shared_ptr<const DiscoveryPage> page);
    // Stores the group's entry back, unless it no longer is `expected`; returns whether it did.
    bool storePaginationState(const std::string& groupId, const GroupPaginationState& expected,
                              GroupPaginationState state);

    std::map<std::string, std::unique_ptr<ProviderWorker>, std::less<>> workers_;
    std::map<std::string, ProviderRoute> providerRouting_;
    std::map<std::string, GroupPaginationState> paginationState_;
    // The groups each entry's last page made, with what they were made from.
    GroupBuilds groupBuilds_;
    // What an entry's last discovery made, so that a page found again as it was is not made
    // into groups again.
    struct EntryDiscovery {
        ProviderConfig config;
        // Lent to the entry's call while it runs.
        std::shared_ptr<const DiscoveryPage> page;
        DiscoveredGroups groups;
        // The table entries of its groups.
        std::vector<std::pair<std::string, ProviderRoute>> routes;
        std::vector<std::pair<std::string, GroupPaginationState>> paging;
    };
    // Provider id → what its entry's last discovery made.
    std::map<std::string, EntryDiscovery> entryDiscoveries_;
    // Counts the whole discoveries started; a run that is not the latest leaves the tables alone.
    std::uint64_t discoveriesStarted_ = 0;
    // Expires with the service; coroutines that resume after a provider call check it first.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>();
    // What the coroutines wait for; released (each resumed) when the service goes.
    ProviderCalls calls_;
};

}  // namespace corvane
