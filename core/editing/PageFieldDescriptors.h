#pragma once

#include "core/editing/FieldDescriptor.h"

#include <set>
#include <string>
#include <vector>

namespace corvane {

// The editable settings of a page, in the order the deck editor writes new keys. Built once
// on first use.
struct PageFieldDescriptors {
    PageFieldDescriptors() = delete;

    static const std::vector<FieldDescriptor>& fields();

    // Record keys with no row, never edited as fields: {"buttons"} (a page's entries change by
    // insert, move and delete).
    static const std::set<std::string>& excludedKeys();
};

}  // namespace corvane
