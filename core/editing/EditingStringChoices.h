#pragma once

#include "core/editing/EditingChoice.h"

#include <vector>

namespace corvane {

// The fixed choices of text settings that have no enumeration. Each list is built once on
// first use; its choices have no symbol and are offered on all platforms.
struct EditingStringChoices {
    EditingStringChoices() = delete;

    // A REST button's request method.
    static const std::vector<EditingChoice>& httpMethod();
    // How a page's or section's buttons are ordered.
    static const std::vector<EditingChoice>& sortOrder();
    // Whether any or all of a page's or section's triggers must match.
    static const std::vector<EditingChoice>& triggerMatch();
    // What an AI button shares from the Mac with its prompt.
    static const std::vector<EditingChoice>& aiContext();
};

}  // namespace corvane
