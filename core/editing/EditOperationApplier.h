#pragma once

#include "core/editing/EditFieldValue.h"
#include "core/editing/EditOperation.h"
#include "core/editing/EditRejection.h"
#include "core/editing/FieldDescriptor.h"
#include "core/model/ConfigPage.h"

#include <expected>
#include <vector>

namespace corvane {

// Applies the edit operations of one phone request to the deck's pages in memory, all or
// nothing: the operations run in order on a working copy, each seeing the result of the ones
// before it; the first refusal ends the run and the caller's pages stay as they were.
//
// It decides where items go and whether field changes are acceptable. Sections that a
// discovery provider filled (their `provider` is set) and their buttons are read-only, and a
// page-level destination index counts only the page's authored entries. Identifier
// uniqueness, references between buttons and the deletion and visibility rules are the deck
// editor's verification rules, not this.
struct EditOperationApplier {
    EditOperationApplier() = delete;

    // The new page list, or the first refusal.
    static std::expected<ConfigPages, EditRejection> apply(const std::vector<EditOperation>& operations,
                                                           const ConfigPages& pages);

    // Whether a value fits a field's kind and numeric range; a removal fits every field. The
    // read-only and metadata-name rules of an update are not part of it.
    static bool accepts(const EditFieldValue& value, const FieldDescriptor& descriptor);
};

}  // namespace corvane
