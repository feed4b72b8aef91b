#pragma once

#include "core/deckedit/ConfigDocumentEdit.h"
#include "core/editing/EditOperation.h"
#include "core/editing/EditRejection.h"
#include "core/model/Config.h"

#include <expected>
#include <vector>

namespace corvane {

// Adds the document edits that a phone's batch implies beyond its own operations, such as the
// settings block of a live row that an edited page now shows. The checked write runs its
// expanders in a fixed order and applies their edits, in the order returned, after the batch's
// own operations.
class ConfigEditExpanding {
public:
    virtual ~ConfigEditExpanding() = default;

    // The edits for `operations` on `deck`, the deck as read from the file. A refusal stops the
    // whole batch and reaches the phone as it is.
    virtual std::expected<std::vector<ConfigDocumentEdit>, EditRejection> expansions(
        const std::vector<EditOperation>& operations, const Config& deck) const = 0;
};

}  // namespace corvane
