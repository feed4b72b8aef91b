#pragma once

#include "core/model/ActionResult.h"
#include "core/model/ButtonConfig.h"
#include "core/model/DiscoveryConfig.h"
#include "core/model/ProviderConfig.h"
#include "host/discovery/DiscoveredGroups.h"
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
// these. Everything runs on the main thread, except the providers' actions, which run on a
// worker with copies of what they need.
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

    // Runs every entry's provider (synchronously) and returns their groups per target page;
    // within a page, groups follow their entries and each entry's group order. Replaces
    // both tables. Never fails: problems are logged and contribute nothing.
    DiscoveredGroups runDiscovery(const DiscoveryConfig& config);

    // The entries whose provider can signal changes, in deck order.
    std::vector<PushProviderEntry> pushProviders(const DiscoveryConfig& config) const;

    // Discovers one entry again, replacing the table entries of its provider id.
    DiscoveredGroups rediscoverProvider(const ProviderConfig& config);

    // The next page of a discovered group from its stored cursor; absent when the group has
    // no paging entry or its provider is not registered.
    std::optional<GroupItems> fetchMoreForGroup(const std::string& groupId);

    // The children of a discovered item; absent when the group is not routed to a
    // registered provider. Nothing is stored.
    std::optional<ChildItems> fetchChildrenForItem(const std::string& groupId, const std::string& buttonId,
                                                   const std::optional<std::string>& cursor, std::int64_t limit);

    // Runs a provider action on a discovered item, or on the whole group without
    // `buttonId`. The provider runs on a worker; the result is delivered on the calling
    // (main) thread. Always yields a result: an unknown group or provider is unsuccessful.
    QCoro::Task<ActionResult> executeActionForItem(std::string groupId, std::optional<std::string> buttonId,
                                                   std::string actionId, std::optional<ActionContext> context);

    // The tables as they stand, for inspection.
    const std::map<std::string, ProviderRoute>& providerRouting() const { return providerRouting_; }
    const std::map<std::string, GroupPaginationState>& paginationState() const { return paginationState_; }

private:
    std::shared_ptr<ToolProvider> provider(const std::string& type) const;
    DiscoveredGroups discoverProvider(ToolProvider& provider, const ProviderConfig& config);
    void forgetProviderGroups(const std::string& providerId);

    std::map<std::string, std::shared_ptr<ToolProvider>, std::less<>> providers_;
    std::map<std::string, ProviderRoute> providerRouting_;
    std::map<std::string, GroupPaginationState> paginationState_;
};

}  // namespace corvane
