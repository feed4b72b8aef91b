/*
 * Filters found names by handing the provider's own lists to `GlobMatcher`.
 */
#include "core/model/ProviderConfig.h"

#include "core/model/GlobMatcher.h"

namespace corvane {

bool ProviderConfig::shouldInclude(std::string_view name) const {
    return GlobMatcher::shouldInclude(name, include, exclude);
}

}  // namespace corvane
