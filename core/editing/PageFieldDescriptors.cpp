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
    static const std::vector<EditingChoice> choices = [] {
        std::vector<EditingChoice> result;
        for (SectionType kind : ChromeRowKinds::all()) {
            result.push_back(EditingChoice{
                .value = std::string(codec::rawText(kind)),
                .label = std::string(editingLabel(kind)),
                .symbol = std::string(editingSymbol(kind)),
                .availability = PlatformAvailability::allPlatforms(),
            });
        }
        return result;
    }();
    return choices;
}

}  // namespace

// Rows are offered on all platforms and have no numeric range.
const std::vector<FieldDescriptor>& PageFieldDescriptors::fields() {
    static const std::vector<FieldDescriptor> table = {
        {.key = "id",
         .label = "ID",
         .kind = Kind::text(),
         .isRequired = true,
         .defaultValue = Default::none(),
         .section = advanced,
         .origin = authored,
         .help = "A unique name for this page. It never changes once the page exists.",
         .isEditableInApp = false},
        {.key = "label",
         .label = "Label",
         .kind = Kind::text(),
         .isRequired = false,
         .defaultValue = Default::none(),
         .section = essential,
         .origin = authored,
         .help = "The page name shown in the page indicator.",
         .isEditableInApp = true},
        {.key = "type",
         .label = "Layout",
         .kind = Kind::enumeration(editingChoices<PageType>()),
         .isRequired = false,
         .defaultValue = Default::text("buttons"),
         .section = essential,
         .origin = authored,
         .help = "Whether the page shows a grid of buttons or a vertical list.",
         .isEditableInApp = true},
        {.key = "triggers",
         .label = "Triggers",
         .kind = TriggerFieldDescriptors::pageKind(),
         .isRequired = false,
         .defaultValue = Default::none(),
         .section = advanced,
         .origin = authored,
         .help = "Conditions on your Mac, or near a beacon, place, or Bluetooth device, that switch to this page "
                 "when they match.",
         .isEditableInApp = true},
        {.key = "triggerMatch",
         .label = "Match Triggers",
         .kind = Kind::enumeration(EditingStringChoices::triggerMatch()),
         .isRequired = false,
         .defaultValue = Default::text("any"),
         .section = advanced,
         .origin = authored,
         .help = "Whether any trigger or all triggers must match to switch to the page.",
         .isEditableInApp = true},
        // A page's chrome is a flag or a list of rows; false shows no rows.
        {.key = "chrome",
         .label = "Chrome Rows",
         .kind = Kind::choiceSet(chromeRowChoices()),
         .isRequired = false,
         .defaultValue = Default::bool_(false),
         .section = advanced,
         .origin = authored,
         .help = "The dock, tabs, VS Code, and spaces rows shown on this page.",
         .isEditableInApp = true},
        {.key = "sortOrder",
         .label = "Sort Order",
         .kind = Kind::enumeration(EditingStringChoices::sortOrder()),
         .isRequired = false,
         .defaultValue = Default::text("natural"),
         .section = advanced,
         .origin = authored,
         .help = "How buttons on this page are ordered unless a section sets its own.",
         .isEditableInApp = true},
        {.key = "visible",
         .label = "Visible",
         .kind = Kind::bool_(),
         .isRequired = false,
         .defaultValue = Default::bool_(true),
         .section = advanced,
         .origin = authored,
         .help = "Turn off to hide the page without removing it.",
         .isEditableInApp = true},
        {.key = "enabled",
         .label = "Enabled",
         .kind = Kind::bool_(),
         .isRequired = false,
         .defaultValue = Default::bool_(true),
         .section = advanced,
         .origin = authored,
         .help = "Turn off to dim the page's buttons and make them unresponsive.",
         .isEditableInApp = true},
        {.key = "transcriptions",
         .label = "Transcriptions",
         .kind = Kind::list(),
         .isRequired = false,
         .defaultValue = Default::none(),
         .section = advanced,
         .origin = hostDerived,
         .help = "Saved transcripts listed on the page. Managed by Corvane.",
         .isEditableInApp = false},
    };
    return table;
}

const std::set<std::string>& PageFieldDescriptors::excludedKeys() {
    static const std::set<std::string> keys = {"buttons"};
    return keys;
}

}  // namespace corvane
