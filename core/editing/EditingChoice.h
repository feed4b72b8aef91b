#pragma once

#include "core/editing/PlatformAvailability.h"

#include <optional>
#include <string>

namespace corvane {

// One choice of an enumerated setting as an editor offers it.
struct EditingChoice {
    // The exact text stored in the deck.
    std::string value{};
    std::string label{};
    // An SF Symbol name.
    std::optional<std::string> symbol{};
    PlatformAvailability availability = PlatformAvailability::allPlatforms();

    bool operator==(const EditingChoice&) const = default;
};

}  // namespace corvane
