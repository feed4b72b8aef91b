#pragma once

#include "core/editing/FieldDescriptor.h"
#include "core/model/ButtonEnums.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The field table of a button: the rows every button has, the rows the host fills, then the
// rows of the button's action (ButtonActionFieldDescriptors). The order is the order in which
// the deck editor writes new keys. Tables are built once on first use.
struct ButtonFieldDescriptors {
    ButtonFieldDescriptors() = delete;

    // The 13 authored rows every button has, followed by the 6 host-derived rows (19 rows).
    static const std::vector<FieldDescriptor>& commonFields();
    // The 6 rows the host or an integration fills; never written by an edit.
    static const std::vector<FieldDescriptor>& hostDerivedFields();

    // The common rows followed by the action's rows (editable in the app). No key repeats.
    static const std::vector<FieldDescriptor>& fields(ButtonAction action);

    // Record keys with no row, never edited as fields; none for buttons.
    static const std::set<std::string>& excludedKeys();

    // Metadata names beginning with "_" are reserved for the host and integrations.
    static bool isHostDerivedMetadataKey(std::string_view name) { return name.starts_with('_'); }
};

}  // namespace corvane
