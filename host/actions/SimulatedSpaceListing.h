#pragma once

#include "host/actions/SpaceListing.h"

#include <cstddef>

namespace corvane {

// Lists the Spaces the test set, labelled from the settings passed in; keeps the settings last
// handed over.
class SimulatedSpaceListing final : public SpaceListing {
public:
    void updateConfig(std::optional<SpacesConfig> config) override { config_ = std::move(config); }

    std::vector<MacSpace> getSpaces(const std::optional<SpacesConfig>& config) override {
        ++listings_;
        std::vector<MacSpace> spaces = spaces_;
        for (MacSpace& space : spaces)
            space.label = config ? config->labelFor(space.number) : std::to_string(space.number);
        return spaces;
    }

    void setSpaces(std::vector<MacSpace> spaces) { spaces_ = std::move(spaces); }
    const std::optional<SpacesConfig>& config() const { return config_; }
    std::size_t listings() const { return listings_; }

private:
    std::vector<MacSpace> spaces_;
    std::optional<SpacesConfig> config_;
    std::size_t listings_ = 0;
};

}  // namespace corvane
