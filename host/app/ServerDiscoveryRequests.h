#pragma once

#include "host/discovery/DiscoveryService.h"
#include "host/server/PhoneLinkCollaborators.h"

namespace corvane {

// The discovery service as the server asks it for a group's next page, an item's children and
// the providers' actions.
class ServerDiscoveryRequests final : public DiscoveryRequests {
public:
    explicit ServerDiscoveryRequests(DiscoveryService& service) : service_(service) {}

    std::optional<GroupItems> fetchMoreForGroup(const std::string& groupId) override {
        std::optional<DiscoveryService::GroupItems> items = service_.fetchMoreForGroup(groupId);
        if (!items) return std::nullopt;
        return GroupItems{std::move(items->buttons), items->hasMore, items->totalCount};
    }

    std::optional<ChildItems> fetchChildrenForItem(const std::string& groupId, const std::string& buttonId,
                                                   const std::optional<std::string>& cursor,
                                                   std::int64_t limit) override {
        std::optional<DiscoveryService::ChildItems> items =
            service_.fetchChildrenForItem(groupId, buttonId, cursor, limit);
        if (!items) return std::nullopt;
        return ChildItems{std::move(items->buttons), items->hasMore, std::move(items->cursor)};
    }

    QCoro::Task<ActionResult> executeActionForItem(std::string groupId, std::optional<std::string> buttonId,
                                                   std::string actionId,
                                                   std::optional<std::map<std::string, ActionValue>> context) override {
        return service_.executeActionForItem(std::move(groupId), std::move(buttonId), std::move(actionId),
                                             std::move(context));
    }

private:
    DiscoveryService& service_;
};

}  // namespace corvane
