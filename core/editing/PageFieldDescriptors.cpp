/*
 * Holds the table that describes a page's settings: how each is shown, which kind of value it
 * takes, its default and its origin. fields() builds the table on its first call, drawing the
 * trigger kind and the choice lists from helpers, and later calls return the same vector.
 * RequiredFieldCheck::missingKeys for a page walks these rows in order, so row order and the
 * isRequired flags decide what it reports. excludedKeys() covers the record key that has no row.
 */
#include "core/editing/PageFieldDescriptors.h"

#include "core/codec/EnumCoding.h"
#include "core/editing/ChromeRowKinds.h"
#include "core/editing/EditingEnumDisplay.h"
#include "core/editing/EditingStringChoices.h"
#include "core/editing/TriggerFieldDescriptors.h"

namespace corvane {

namespace {

using Kind = FieldValueKind;
using Default = FieldDefault;
using enum InspectorSection;
using enum FieldOrigin;

// The choices of a page's "chrome": the live row kinds (never "buttons").
const std::vector<EditingChoice>& chromeRowChoices() {
    // The lambda runs once, on the first call; the static keeps the list alive, so the returned
    // reference stays valid until program exit. Order follows ChromeRowKinds::all(), and value
    // holds the encoded name while label and symbol hold what is displayed.
    static const std::vector<EditingChoice> choices = [] {
        std::vector<EditingChoice> result;
        for (SectionType kind : ChromeRowKinds::all()) {
            result.push_back(EditingChoice{
                .value = std::string(codec::rawText(kind)),
                .label = std::string(editingLabel(kind)),
                .symbol = std::string(editingSymbol(kind)),
            });
        }
        return result;
    }();
    return choices;
}

}  // namespace

// Rows are offered on all platforms and have no numeric range.
const std::vector<FieldDescriptor>& PageFieldDescriptors::fields() {
    // The initializers must name members in the order FieldDescriptor declares them, and a member
    // left out takes its default there. Only "id" sets isRequired, so a page with a blank id
    // yields the missing keys {"id"}, while one that has an id but no label yields none. "id" and
    // "transcriptions" cannot be edited in the app; the latter is also marked host-derived, in
    // line with the page overload of refuseHostDerivedValues.
    static const std::vector<FieldDescriptor> table = {
        {.key = "id",
         .label = "ID",
         .isRequired = true,
         .section = advanced,
         .help = "A unique name for this page. It never changes once the page exists.",
         .isEditableInApp = false},
        {.key = "label", .label = "Label", .help = "The page name shown in the page indicator."},
        {.key = "type",
         .label = "Layout",
         .kind = Kind::enumeration(editingChoices<PageType>()),
         .defaultValue = Default::text("buttons"),
         .help = "Whether the page shows a grid of buttons or a vertical list."},
        {.key = "triggers",
         .label = "Triggers",
         .kind = TriggerFieldDescriptors::pageKind(),
         .section = advanced,
         .help = "Conditions on your computer, or near a beacon, place, or Bluetooth device, that switch to this page "
                 "when they match."},
        {.key = "triggerMatch",
         .label = "Match Triggers",
         .kind = Kind::enumeration(EditingStringChoices::triggerMatch()),
         .defaultValue = Default::text("any"),
         .section = advanced,
         .help = "Whether any trigger or all triggers must match to switch to the page."},
        // A page's chrome is a flag or a list of rows; false shows no rows.
        {.key = "chrome",
         .label = "Chrome Rows",
         .kind = Kind::choiceSet(chromeRowChoices()),
         .defaultValue = Default::bool_(false),
         .section = advanced,
         .help = "The dock, tabs, VS Code, and spaces rows shown on this page."},
        {.key = "sortOrder",
         .label = "Sort Order",
         .kind = Kind::enumeration(EditingStringChoices::sortOrder()),
         .defaultValue = Default::text("natural"),
         .section = advanced,
         .help = "How buttons on this page are ordered unless a section sets its own."},
        {.key = "visible",
         .label = "Visible",
         .kind = Kind::bool_(),
         .defaultValue = Default::bool_(true),
         .section = advanced,
         .help = "Turn off to hide the page without removing it."},
        {.key = "enabled",
         .label = "Enabled",
         .kind = Kind::bool_(),
         .defaultValue = Default::bool_(true),
         .section = advanced,
         .help = "Turn off to dim the page's buttons and make them unresponsive."},
        {.key = "transcriptions",
         .label = "Transcriptions",
         .kind = Kind::list(),
         .section = advanced,
         .origin = hostDerived,
         .help = "Saved transcripts listed on the page. Managed by Corvane.",
         .isEditableInApp = false},
    };
    return table;
}

// This is the record key, not the layout value "buttons" that is the default of the "type" row.
const std::set<std::string>& PageFieldDescriptors::excludedKeys() {
    static const std::set<std::string> keys = {"buttons"};
    return keys;
}

}  // namespace corvane
