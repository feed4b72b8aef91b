#pragma once

#include "host/discovery/AppleProvider.h"
#include "host/discovery/ToolProvider.h"
#include "host/platform/time/LocaleSettings.h"

#include <memory>
#include <vector>

namespace corvane {

class Clock;
class SecretResolver;

// What the discovery providers are built over; everything referred to must outlive them.
struct DiscoveryProviderCollaborators {
    Clock& clock;
    // Relative times, calendar dates and label order.
    LocaleSettings locale;
    // Resolves the placeholders of the Apple Music entry's settings.
    const SecretResolver& secrets;
    AppleMusicSettings apple{};
};

// The discovery registry's providers, one per provider type: Claude Code, Apple Music, beads,
// GitHub, git and the paging test provider.
std::vector<std::shared_ptr<ToolProvider>> makeDiscoveryProviders(const DiscoveryProviderCollaborators& with);

}  // namespace corvane
