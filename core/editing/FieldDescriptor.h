#pragma once

#include "core/editing/FieldDefault.h"
#include "core/editing/FieldOrigin.h"
#include "core/editing/FieldValueKind.h"
#include "core/editing/InspectorSection.h"
#include "core/editing/NumericRange.h"
#include "core/editing/PlatformAvailability.h"

#include <optional>
#include <string>

namespace corvane {

// One editable setting of a button, section, page, chrome-row settings block or nested
// record, as the field tables list it. The host reads key, kind, requirement, origin, range
// and the tables' order; label names a field in a refusal. The other members serve the
// phone's field inspector. The tables write only what differs from the defaults below.
struct FieldDescriptor {
    // The record key the field edits, spelled as in the deck ("repeat" for a button's
    // animation repeat mode); for chrome-row settings a dot-separated path inside the block.
    std::string key{};
    std::string label{};
    FieldValueKind kind = FieldValueKind::text();
    // The item is incomplete without it; a required record sub-field must be in every record.
    bool isRequired = false;
    FieldDefault defaultValue = FieldDefault::none();
    InspectorSection section = InspectorSection::essential;
    FieldOrigin origin = FieldOrigin::authored;
    std::string help{};
    // False: the phone's editor shows the field but does not offer to change it.
    bool isEditableInApp = true;
    PlatformAvailability availability = PlatformAvailability::allPlatforms();
    // Absent: no bound.
    std::optional<NumericRange> numericRange{};

    bool operator==(const FieldDescriptor&) const = default;
};

}  // namespace corvane
