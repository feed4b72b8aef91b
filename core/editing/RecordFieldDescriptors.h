#pragma once

#include "core/editing/FieldDescriptor.h"

#include <cstdint>
#include <vector>

namespace corvane {

// The members of the records nested in buttons: the states of a cycle button and the steps
// of a chain button. Each table is built once on first use.
struct RecordFieldDescriptors {
    RecordFieldDescriptors() = delete;

    // Milliseconds; the upper bound of a chain step's "delay".
    static constexpr std::int64_t maximumChainStepDelay = 600000;

    // "label", "color", "icon"; none required.
    static const std::vector<FieldDescriptor>& cycleState();
    // "buttonId" (required), "delay".
    static const std::vector<FieldDescriptor>& chainStep();
};

}  // namespace corvane
