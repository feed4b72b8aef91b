/*
 * Lets the server reach the discovery service through the DiscoveryRequests interface, so that it
 * need not know the service's own types. The two fetches wait for the service and repack its
 * result into the interface's structs, while an action's task is handed on as it is. No state is
 * kept here besides the reference to the service.
 */
#pragma once

#include "host/discovery/DiscoveryService.h"
#include "host/server/PhoneLinkCollaborators.h"

namespace corvane {

// The discovery service as the server asks it for a group's next page, an item's children and
// the providers' actions.
class ServerDiscoveryRequests final : public DiscoveryRequests {
public:
    // The service is not owned and must outlive this object and its unfinished fetches.
    explicit ServerDiscoveryRequests(DiscoveryService& service) : service_(service) {}

    QCoro::Task<std::optional<GroupItems>> fetchMoreForGroup(std::string groupId) override {
        // The id was taken by value and lives in the coroutine's frame, so it can be moved on even
        // if this body starts late.
        auto fetching = service_.fetchMoreForGroup(std::move(groupId));
        std::optional<DiscoveryService::GroupItems> items = co_await std::move(fetching);
        // No result stays distinct from a page with no buttons.
        if (!items) co_return std::nullopt;
        co_return GroupItems{std::move(items->buttons), items->hasMore, items->totalCount};
    }

    QCoro::Task<std::optional<ChildItems>> fetchChildrenForItem(std::string groupId, std::string buttonId,
                                                                std::optional<std::string> cursor,
                                                                std::int64_t limit) override {
        auto fetching =
            service_.fetchChildrenForItem(std::move(groupId), std::move(buttonId), std::move(cursor), limit);
        std::optional<DiscoveryService::ChildItems> items = co_await std::move(fetching);
        if (!items) co_return std::nullopt;
        co_return ChildItems{std::move(items->buttons), items->hasMore, std::move(items->cursor)};
    }

    QCoro::Task<ActionResult> executeActionForItem(std::string groupId, std::optional<std::string> buttonId,
                                                   std::string actionId,
                                                   std::optional<std::map<std::string, ActionValue>> context) override {
        // Not a coroutine: nothing needs converting, so the service's own task goes straight to
        // the caller.
        return service_.executeActionForItem(std::move(groupId), std::move(buttonId), std::move(actionId),
                                             std::move(context));
    }

private:
    DiscoveryService& service_;
};

}  // namespace corvane
