#pragma once

#include "core/editing/EditFieldValue.h"
#include "core/editing/EditOperation.h"
#include "core/editing/EditRejection.h"
#include "core/editing/FieldDescriptor.h"
#include "core/model/ConfigPage.h"

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string_view>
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

    // Where the first operation's button may be: the index of a page of `pages` that holds the
    // only button with that id, when the caller knows one (on a large deck, looking through
    // every page for it is most of what an update costs). A guess the applier checks: a button
    // that is not on the page it names is looked for on every page.
    using ButtonPageGuess = std::function<std::optional<std::size_t>(std::string_view buttonId)>;

    // The new page list, or the first refusal.
    static std::expected<ConfigPages, EditRejection> apply(const std::vector<EditOperation>& operations,
                                                           const ConfigPages& pages, const ButtonPageGuess& guess = {});

    // Whether a value fits a field's kind and numeric range; a removal fits every field. The
    // read-only and metadata-name rules of an update are not part of it.
    static bool accepts(const EditFieldValue& value, const FieldDescriptor& descriptor);
};

}  // namespace corvane
