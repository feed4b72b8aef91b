#pragma once

// Discovery tests' providers, whose answers the test sets and whose calls it can read, and
// small helpers over discovered groups.

#include "host/discovery/DiscoveredGroups.h"
#include "host/discovery/DiscoveryService.h"
#include "host/discovery/PushToolProvider.h"
#include "host/discovery/ToolProvider.h"
#include "tests/host/support/EventLoop.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::discovery_test {

inline DiscoveredItem item(std::string name, std::string groupKey, std::string label = {}) {
    DiscoveredItem found;
    found.displayLabel = label.empty() ? name : std::move(label);
    found.name = std::move(name);
    found.groupKey = std::move(groupKey);
    return found;
}

// One fetchMore or fetchChildren call as the provider received it.
struct PageRequest {
    std::string entryId;
    std::string groupKey;
    std::string cursorOrItem;
    std::optional<std::string> childCursor;
    std::int64_t limit = 0;
};

// The provider's settings are public members; discover answers `page` (or `discoverPage`
// when set); fetchMore and fetchChildren answer from their functions, or with the interface's
// default without one; execute answers from `action` (called on a worker), or with the default.
template <class Base>
class StubProviderOf : public Base {
public:
    explicit StubProviderOf(std::string type) : type(std::move(type)) {}

    std::string type;
    std::string icon = "stub.icon";
    std::string color = "#123456";
    std::optional<std::string> sortOrder;
    std::map<std::string, GroupDefaults> defaults;
    std::vector<std::string> order = {"*"};

    DiscoveryPage page;
    std::function<DiscoveryPage(const ProviderConfig&)> discoverPage;
    std::function<DiscoveryPage(const std::string& groupKey, const std::string& cursor)> more;
    std::function<DiscoveryPage(const std::string& groupKey, const std::string& itemId)> children;
    std::function<ActionResult(const std::string& actionId, const std::string& groupKey,
                               const std::optional<std::string>& itemId, const std::optional<ActionContext>&)>
        action;

    std::vector<ProviderConfig> discoverCalls;
    std::vector<PageRequest> moreCalls;
    std::vector<PageRequest> childrenCalls;

    std::string_view providerType() const override { return type; }
    std::string displayName() const override { return "Stub " + type; }
    std::string defaultIcon() const override { return icon; }
    std::string defaultColor() const override { return color; }
    std::optional<std::string> defaultSortOrder() const override { return sortOrder; }
    std::map<std::string, GroupDefaults> groupDefaults() const override { return defaults; }
    std::vector<std::string> defaultGroupOrder() const override { return order; }

    DiscoveryPage discover(const ProviderConfig& config) override {
        discoverCalls.push_back(config);
        return discoverPage ? discoverPage(config) : page;
    }

    DiscoveryPage fetchMore(const ProviderConfig& config, const std::string& groupKey, const std::string& cursor,
                            std::int64_t limit) override {
        moreCalls.push_back({config.resolvedId(), groupKey, cursor, std::nullopt, limit});
        return more ? more(groupKey, cursor) : Base::fetchMore(config, groupKey, cursor, limit);
    }

    DiscoveryPage fetchChildren(const ProviderConfig& config, const std::string& groupKey, const std::string& itemId,
                                const std::optional<std::string>& cursor, std::int64_t limit) override {
        childrenCalls.push_back({config.resolvedId(), groupKey, itemId, cursor, limit});
        return children ? children(groupKey, itemId) : Base::fetchChildren(config, groupKey, itemId, cursor, limit);
    }

    ActionResult execute(const std::string& actionId, const std::string& groupKey,
                         const std::optional<std::string>& itemId,
                         const std::optional<ActionContext>& context) const override {
        return action ? action(actionId, groupKey, itemId, context)
                      : Base::execute(actionId, groupKey, itemId, context);
    }
};

using StubProvider = StubProviderOf<ToolProvider>;

// A push-capable stub: counts its monitoring calls and listeners; `signal()` announces a
// change.
class StubPushProvider : public StubProviderOf<PushToolProvider> {
public:
    using StubProviderOf::StubProviderOf;

    int starts = 0;
    int stops = 0;
    std::vector<std::string> startedFor;

    void startMonitoring(const ProviderConfig& config) override {
        ++starts;
        startedFor.push_back(config.resolvedId());
    }
    void stopMonitoring() override { ++stops; }
    void signal() { Q_EMIT changed(); }
    // How many connections hear `changed()`.
    int listeners() const { return receivers(SIGNAL(changed())); }
};

// The service's operations, each waited for in an event loop of its own. A discovery that
// gives nothing back (superseded) fails the test.
inline DiscoveredGroups discoverAll(DiscoveryService& service, DiscoveryConfig config) {
    return host_test::run(service.runDiscovery(std::move(config))).value();
}

inline DiscoveredGroups rediscover(DiscoveryService& service, ProviderConfig config) {
    return host_test::run(service.rediscoverProvider(std::move(config))).value();
}

inline std::optional<DiscoveryService::GroupItems> fetchMore(DiscoveryService& service, std::string groupId) {
    return host_test::run(service.fetchMoreForGroup(std::move(groupId)));
}

inline std::optional<DiscoveryService::ChildItems> fetchChildren(DiscoveryService& service, std::string groupId,
                                                                 std::string buttonId,
                                                                 std::optional<std::string> cursor,
                                                                 std::int64_t limit) {
    return host_test::run(
        service.fetchChildrenForItem(std::move(groupId), std::move(buttonId), std::move(cursor), limit));
}

inline ProviderConfig entry(std::string type, std::optional<std::string> targetPage = std::nullopt,
                            std::optional<std::string> id = std::nullopt) {
    ProviderConfig config;
    config.type = std::move(type);
    config.targetPage = std::move(targetPage);
    config.id = std::move(id);
    return config;
}

// The ids of a page's entries (groups and buttons alike), in order.
inline std::vector<std::string> entryIds(const DiscoveredGroups& groups, const std::string& pageId) {
    std::vector<std::string> ids;
    if (auto page = groups.find(pageId); page != groups.end()) {
        for (const ButtonItem& entry : page->second)
            ids.push_back(entry.group() ? entry.group()->id : entry.button()->id);
    }
    return ids;
}

// The items of one group, in page order.
inline std::vector<DiscoveredItem> groupItems(const DiscoveryPage& page, const std::string& groupKey) {
    std::vector<DiscoveredItem> items;
    for (const DiscoveredItem& found : page.items) {
        if (found.groupKey == groupKey) items.push_back(found);
    }
    return items;
}

inline std::vector<std::string> itemNames(const std::vector<DiscoveredItem>& items) {
    std::vector<std::string> names;
    for (const DiscoveredItem& found : items) names.push_back(found.name);
    return names;
}

// The first item of that name, or null.
inline const DiscoveredItem* itemNamed(const DiscoveryPage& page, const std::string& name) {
    for (const DiscoveredItem& found : page.items) {
        if (found.name == name) return &found;
    }
    return nullptr;
}

inline std::vector<std::string> buttonIds(const std::vector<ButtonConfig>& buttons) {
    std::vector<std::string> ids;
    for (const ButtonConfig& button : buttons) ids.push_back(button.id);
    return ids;
}

}  // namespace corvane::discovery_test
