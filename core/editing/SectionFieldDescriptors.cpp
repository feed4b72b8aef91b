/*
 * Holds the table that describes a section's settings: presentation, value kind, default, origin
 * and whether the app may edit them. fields() builds it on the first call and hands out the same
 * vector afterwards. RequiredFieldCheck reads the isRequired flags in row order to report what a
 * section lacks, and excludedKeys() names the record key that has no row here.
 */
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
    // Only "id" sets isRequired, so a section without a label still has no missing keys as long as
    // its id is not blank. Origin and editability are set separately: "id" is read-only without
    // naming an origin, "collapsed" is runtime state, and the last three rows are host-derived,
    // the same values refuseHostDerivedValues turns away on a new section. A row managed by the
    // host sets both .origin and .isEditableInApp. The default of "sortOrder" is inherited,
    // because the page's order applies when a section has none.
    static const std::vector<FieldDescriptor> table = {
        {.key = "id",
         .label = "ID",
         .isRequired = true,
         .section = advanced,
         .help = "A unique name for this section. It never changes once the section exists.",
         .isEditableInApp = false},
        {.key = "label", .label = "Label", .help = "The heading shown above the section in list pages."},
        {.key = "color",
         .label = "Color",
         .kind = Kind::color(),
         .section = appearance,
         .help = "The tint applied to the section's buttons. Without one, the section is gray."},
        {.key = "triggers",
         .label = "Triggers",
         .kind = TriggerFieldDescriptors::sectionKind(),
         .section = advanced,
         .help = "Conditions on your computer that show this section when they match."},
        {.key = "triggerMatch",
         .label = "Match Triggers",
         .kind = Kind::enumeration(EditingStringChoices::triggerMatch()),
         .defaultValue = Default::text("any"),
         .section = advanced,
         .help = "Whether any trigger or all triggers must match to show the section."},
        {.key = "sortOrder",
         .label = "Sort Order",
         .kind = Kind::enumeration(EditingStringChoices::sortOrder()),
         .defaultValue = Default::inherited(),
         .section = advanced,
         .help = "How buttons in this section are ordered. Without one, the page's order applies."},
        {.key = "visible",
         .label = "Visible",
         .kind = Kind::bool_(),
         .defaultValue = Default::bool_(true),
         .section = advanced,
         .help = "Turn off to hide the section without removing it."},
        {.key = "enabled",
         .label = "Enabled",
         .kind = Kind::bool_(),
         .defaultValue = Default::bool_(true),
         .section = advanced,
         .help = "Turn off to dim the section's buttons and make them unresponsive."},
        {.key = "collapsed",
         .label = "Collapsed",
         .kind = Kind::bool_(),
         .defaultValue = Default::bool_(false),
         .section = advanced,
         .origin = runtimeState,
         .help = "Whether the section starts collapsed in list pages. Managed by Corvane as you use it.",
         .isEditableInApp = false},
        {.key = "hasMore",
         .label = "Has More Items",
         .kind = Kind::bool_(),
         .section = advanced,
         .origin = hostDerived,
         .help = "Whether an integration has more items to load. Managed by Corvane.",
         .isEditableInApp = false},
        {.key = "totalCount",
         .label = "Total Items",
         .kind = Kind::integer(),
         .section = advanced,
         .origin = hostDerived,
         .help = "How many items an integration reports in total. Managed by Corvane.",
         .isEditableInApp = false},
        {.key = "provider",
         .label = "Integration",
         .section = advanced,
         .origin = hostDerived,
         .help = "The integration that added this section. Managed by Corvane.",
         .isEditableInApp = false},
    };
    return table;
}

// A section's buttons have no row in fields(), so code that walks the rows alone does not meet
// them; this set names that key. The set is static, so the returned reference stays valid until
// program exit.
const std::set<std::string>& SectionFieldDescriptors::excludedKeys() {
    static const std::set<std::string> keys = {"buttons"};
    return keys;
}

}  // namespace corvane
