/*
 * Creates the tool providers that fill a DiscoveryService's registry, passing collaborators to
 * those whose constructors take them.
 */
#include "host/discovery/DiscoveryProviders.h"

#include "host/discovery/BeadsProvider.h"
#include "host/discovery/ClaudeCodeProvider.h"
#include "host/discovery/GitHubProvider.h"
#include "host/discovery/GitProvider.h"
#include "host/discovery/TestPaginationProvider.h"

namespace corvane {

std::vector<std::shared_ptr<ToolProvider>> makeDiscoveryProviders(const DiscoveryProviderCollaborators& with) {
    // ClaudeCodeProvider takes just the inner `locale` member, GitHubProvider the whole settings;
    // the service later finds providers by type, not by position.
    return {
        std::make_shared<ClaudeCodeProvider>(with.locale.locale),
        std::make_shared<AppleProvider>(with.secrets, with.apple),
        std::make_shared<BeadsProvider>(),
        std::make_shared<GitHubProvider>(with.clock, with.locale),
        std::make_shared<GitProvider>(),
        std::make_shared<TestPaginationProvider>(with.clock),
    };
}

}  // namespace corvane
