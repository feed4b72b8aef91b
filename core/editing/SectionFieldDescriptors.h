#pragma once

#include "core/editing/FieldDescriptor.h"

#include <set>
#include <string>
#include <vector>

namespace corvane {

// The editable settings of a section (a button group of a page), in the order the deck
// editor writes new keys. Built once on first use.
struct SectionFieldDescriptors {
    SectionFieldDescriptors() = delete;

    static const std::vector<FieldDescriptor>& fields();

    // Record keys with no row, never edited as fields: {"buttons"}.
    static const std::set<std::string>& excludedKeys();
};

}  // namespace corvane
