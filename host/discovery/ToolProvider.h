#pragma once

#include "core/model/ActionResult.h"
#include "core/model/ActionValue.h"
#include "core/model/ProviderConfig.h"
#include "host/discovery/DiscoveryPage.h"
#include "host/discovery/GroupDefaults.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The typed arguments the phone sends with a provider action.
using ActionContext = std::map<std::string, ActionValue>;

// A discovery provider: finds items for one entry of the deck's discovery block and serves
// their further pages, children and actions. Only the discovery service calls it.
//
// discover, fetchMore and fetchChildren run on the provider's own worker thread, one call at a
// time (ProviderWorker), so they may block on a tool or a request (bounded in time) and may
// keep what one call found for the next. execute runs on another worker thread, possibly
// while one of them runs, so it reads only what never changes (or guards what it shares).
// What the provider tells about itself (type, name, defaults, group order) is constant and
// is read on the main thread at any time. Whatever a provider shares with the rest of the
// host (a clock, the secrets) must be safe to use from its thread; a push provider's
// monitoring and its signal stay on the main thread. No operation throws: failures are empty
// or shorter pages, or an unsuccessful ActionResult.
class ToolProvider {
public:
    virtual ~ToolProvider() = default;

    // The provider's type name: its key in the discovery registry and the `type` of the
    // deck entries it serves. Each provider class also has it as its static `type`.
    virtual std::string_view providerType() const = 0;
    virtual std::string displayName() const = 0;
    // The icon of groups without icon override or default, and of child buttons of groups
    // without default.
    virtual std::string defaultIcon() const = 0;
    virtual std::string defaultColor() const = 0;
    virtual std::optional<std::string> defaultSortOrder() const = 0;
    virtual std::map<std::string, GroupDefaults> groupDefaults() const = 0;
    // The group order for entries without `groupOrder`; may contain the wildcard "*".
    virtual std::vector<std::string> defaultGroupOrder() const = 0;

    // The first items of every group the provider finds for the entry.
    virtual DiscoveryPage discover(const ProviderConfig& config) = 0;
    // At most `limit` further items of one group from `cursor`; the page's cursor for the
    // group key is the next one. By default: an empty page.
    virtual DiscoveryPage fetchMore(const ProviderConfig& config, const std::string& groupKey,
                                    const std::string& cursor, std::int64_t limit);
    // The children of one item; a next cursor, if any, is keyed by the group key. By
    // default: an empty page.
    virtual DiscoveryPage fetchChildren(const ProviderConfig& config, const std::string& groupKey,
                                        const std::string& itemId, const std::optional<std::string>& cursor,
                                        std::int64_t limit);
    // Runs one action on an item, or on the whole group when `itemId` is absent; called on
    // a worker thread. By default: unsuccessful, "Action not supported".
    virtual ActionResult execute(const std::string& actionId, const std::string& groupKey,
                                 const std::optional<std::string>& itemId,
                                 const std::optional<ActionContext>& context) const;
};

}  // namespace corvane
