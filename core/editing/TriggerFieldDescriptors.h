#pragma once

#include "core/editing/FieldDescriptor.h"
#include "core/editing/RecordTypeDiscriminator.h"

#include <string_view>

namespace corvane {

// The fields of the context triggers of pages and sections. A trigger's "type" member names
// its kind and decides which other members it has; pages offer three kinds near the phone
// (beacon, location, Bluetooth device) on top of the ten kinds on the Mac that sections
// offer. Each value is built once on first use.
struct TriggerFieldDescriptors {
    TriggerFieldDescriptors() = delete;

    // The member that names a trigger's type.
    static constexpr std::string_view typeKey = "type";
    // The type of a trigger added in an editor.
    static constexpr std::string_view newTriggerType = "app";

    // The ten computer-context types.
    static const RecordTypeDiscriminator& sectionTypes();
    // The ten computer-context types followed by "beacon", "geo" and "bluetooth".
    static const RecordTypeDiscriminator& pageTypes();

    // The "triggers" field kinds: records of no common sub-fields, typed by the above.
    static const FieldValueKind& sectionKind();
    static const FieldValueKind& pageKind();
};

}  // namespace corvane
