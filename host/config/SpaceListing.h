#pragma once

#include "core/model/MacSpace.h"
#include "core/model/SpacesConfig.h"

#include <optional>
#include <vector>

namespace corvane {

// What the live-section loader and the app need of the Spaces service: the deck's Spaces
// settings, and the desktop's Spaces under them.
class SpaceListing {
public:
    virtual ~SpaceListing() = default;

    // Keeps the deck's "spaces" block (absent when the deck has none) as the service's settings.
    virtual void updateConfig(std::optional<SpacesConfig> config) = 0;
    // The Spaces with the block's labels applied and the current one marked. Never fails.
    virtual std::vector<MacSpace> getSpaces(const std::optional<SpacesConfig>& config) = 0;
};

}  // namespace corvane
