#pragma once

#include "core/model/MacSpace.h"
#include "core/model/SpacesConfig.h"

#include <optional>
#include <vector>

namespace corvane {

// What the live-section loader needs of the Spaces service: the deck's Spaces settings kept
// for later lists, and the Spaces now, labelled from the given settings.
class SpaceListing {
public:
    virtual ~SpaceListing() = default;

    virtual void updateConfig(std::optional<SpacesConfig> config) = 0;
    virtual std::vector<MacSpace> getSpaces(const std::optional<SpacesConfig>& config) = 0;
};

}  // namespace corvane
