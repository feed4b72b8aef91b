#include "core/editing/SectionFieldDescriptors.h"

#include "core/editing/EditingStringChoices.h"
#include "core/editing/TriggerFieldDescriptors.h"

namespace corvane {

namespace {

using Kind = FieldValueKind;
using Default = FieldDefault;
using enum InspectorSection;
using enum FieldOrigin;

}  // namespace

// Rows are offered on all platforms and have no numeric range.
const std::vector<FieldDescriptor>& SectionFieldDescriptors::fields() {
    static const std::vector<FieldDescriptor> table = {
        {.key = "id",
         .label = "ID",
         .kind = Kind::text(),
         .isRequired = true,
         .defaultValue = Default::none(),
         .section = advanced,
         .origin = authored,
         .help = "A unique name for this section. It never changes once the section exists.",
         .isEditableInApp = false},
        {.key = "label",
         .label = "Label",
         .kind = Kind::text(),
         .isRequired = false,
         .defaultValue = Default::none(),
         .section = essential,
         .origin = authored,
         .help = "The heading shown above the section in list pages.",
         .isEditableInApp = true},
        {.key = "color",
         .label = "Color",
         .kind = Kind::color(),
         .isRequired = false,
         .defaultValue = Default::none(),
         .section = appearance,
         .origin = authored,
         .help = "The tint applied to the section's buttons. Without one, the section is gray.",
         .isEditableInApp = true},
        {.key = "triggers",
         .label = "Triggers",
         .kind = TriggerFieldDescriptors::sectionKind(),
         .isRequired = false,
         .defaultValue = Default::none(),
         .section = advanced,
         .origin = authored,
         .help = "Conditions on your Mac that show this section when they match.",
         .isEditableInApp = true},
        {.key = "triggerMatch",
         .label = "Match Triggers",
         .kind = Kind::enumeration(EditingStringChoices::triggerMatch()),
         .isRequired = false,
         .defaultValue = Default::text("any"),
         .section = advanced,
         .origin = authored,
         .help = "Whether any trigger or all triggers must match to show the section.",
         .isEditableInApp = true},
        {.key = "sortOrder",
         .label = "Sort Order",
         .kind = Kind::enumeration(EditingStringChoices::sortOrder()),
         .isRequired = false,
         .defaultValue = Default::inherited(),
         .section = advanced,
         .origin = authored,
         .help = "How buttons in this section are ordered. Without one, the page's order applies.",
         .isEditableInApp = true},
        {.key = "visible",
         .label = "Visible",
         .kind = Kind::bool_(),
         .isRequired = false,
         .defaultValue = Default::bool_(true),
         .section = advanced,
         .origin = authored,
         .help = "Turn off to hide the section without removing it.",
         .isEditableInApp = true},
        {.key = "enabled",
         .label = "Enabled",
         .kind = Kind::bool_(),
         .isRequired = false,
         .defaultValue = Default::bool_(true),
         .section = advanced,
         .origin = authored,
         .help = "Turn off to dim the section's buttons and make them unresponsive.",
         .isEditableInApp = true},
        {.key = "collapsed",
         .label = "Collapsed",
         .kind = Kind::bool_(),
         .isRequired = false,
         .defaultValue = Default::bool_(false),
         .section = advanced,
         .origin = runtimeState,
         .help = "Whether the section starts collapsed in list pages. Managed by Corvane as you use it.",
         .isEditableInApp = false},
        {.key = "hasMore",
         .label = "Has More Items",
         .kind = Kind::bool_(),
         .isRequired = false,
         .defaultValue = Default::none(),
         .section = advanced,
         .origin = hostDerived,
         .help = "Whether an integration has more items to load. Managed by Corvane.",
         .isEditableInApp = false},
        {.key = "totalCount",
         .label = "Total Items",
         .kind = Kind::integer(),
         .isRequired = false,
         .defaultValue = Default::none(),
         .section = advanced,
         .origin = hostDerived,
         .help = "How many items an integration reports in total. Managed by Corvane.",
         .isEditableInApp = false},
        {.key = "provider",
         .label = "Integration",
         .kind = Kind::text(),
         .isRequired = false,
         .defaultValue = Default::none(),
         .section = advanced,
         .origin = hostDerived,
         .help = "The integration that added this section. Managed by Corvane.",
         .isEditableInApp = false},
    };
    return table;
}

const std::set<std::string>& SectionFieldDescriptors::excludedKeys() {
    static const std::set<std::string> keys = {"buttons"};
    return keys;
}

}  // namespace corvane
