/*
 * Supplies the defaults for providers that serve only first pages: further pages and children come
 * back empty, and actions are refused.
 */
#include "host/discovery/ToolProvider.h"

namespace corvane {

DiscoveryPage ToolProvider::fetchMore(const ProviderConfig&, const std::string&, const std::string&, std::int64_t) {
    return {};
}

DiscoveryPage ToolProvider::fetchChildren(const ProviderConfig&, const std::string&, const std::string&,
                                          const std::optional<std::string>&, std::int64_t) {
    return {};
}

ActionResult ToolProvider::execute(const std::string&, const std::string&, const std::optional<std::string>&,
                                   const std::optional<ActionContext>&) const {
    // No refresh is asked for, since nothing was changed.
    return ActionResult{.success = false, .message = "Action not supported", .refresh = std::nullopt};
}

}  // namespace corvane
