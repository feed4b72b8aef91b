#pragma once

#include "core/editing/EditFieldValue.h"
#include "core/editing/EditItem.h"
#include "core/editing/EditRejection.h"
#include "core/editing/FieldDescriptor.h"
#include "core/model/ButtonConfig.h"
#include "core/model/ButtonGroup.h"
#include "core/model/ConfigPage.h"
#include "core/model/Trigger.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rules that keep the phone's editor away from what the host owns and from settings that
// cannot work: host-derived values on inserted items, reserved metadata names, beacon
// triggers the phone cannot scan for or that repeat another trigger's beacon, and chains that
// run themselves. Used by the edit operation applier; each rule stops at its first offence.
namespace corvane::IdentityRules {

using Check = std::expected<void, EditRejection>;

// The Bluetooth LE service UUID the host advertises; a beacon trigger naming "host" means it.
inline constexpr std::string_view hostBeaconServiceUUID = "A7E8F3B1-4C2D-4F5E-9A1B-8D3C6E7F0A2B";

// The display label of the first descriptor with `key`; the key itself when none has it.
std::string label(std::string_view key, const std::vector<FieldDescriptor>& descriptors);

// Refuses values that only the host may set on a new item (read_only_field): a button's
// app icon, section id and colour, child flag, swipe actions, detail fields and metadata
// names beginning with "_"; a section's provider, paging flag and total; a page's
// transcriptions. A section checks its buttons, a page its entries, in order.
Check refuseHostDerivedValues(const EditItem& item);
Check refuseHostDerivedValues(const ConfigPage& page);
Check refuseHostDerivedValues(const ButtonGroup& section);
Check refuseHostDerivedValues(const ButtonConfig& button);

// For the "metadata" field: a map naming a key that begins with "_" is refused (invalid_value).
Check refuseReservedMetadataNames(const EditFieldValue& value, const FieldDescriptor& descriptor,
                                  const std::string& targetId);

// "host" in any letter case, 4 or 8 hex digits, or a UUID of 8-4-4-4-12 hex digits.
bool isScannableBeaconID(std::string_view id);
// The key two beacon triggers are compared by: the host's UUID for "host", else the ID in
// capital letters. Nothing for a trigger that is no beacon or names no beacon.
std::optional<std::string> scannedBeaconID(const Trigger& trigger);

// Refuses the first beacon trigger whose beacon ID cannot be scanned for.
Check refuseUnscannableBeacon(const std::optional<std::vector<Trigger>>& triggers, const std::string& targetId);
// Refuses a beacon named twice on the edited page, or already named on another page (the
// first of `otherPages` that names it).
Check refuseRepeatedBeacon(const std::optional<std::vector<Trigger>>& triggers, const ConfigPages& otherPages,
                           const std::string& targetId);

// Refuses a chain with a step that runs the chain button itself.
Check refuseSelfReferencingStep(const ButtonConfig& button);

}  // namespace corvane::IdentityRules
