/*
 * Describes the members of a cycle button's states and a chain button's steps, one table per
 * record. Each function builds its table on the first call and then returns the same vector.
 */
#include "core/editing/RecordFieldDescriptors.h"

namespace corvane {

namespace {

using Kind = FieldValueKind;
using Default = FieldDefault;
using enum InspectorSection;
using enum FieldOrigin;

}  // namespace

// Rows are offered on all platforms; only the chain step's delay is bounded.

const std::vector<FieldDescriptor>& RecordFieldDescriptors::cycleState() {
    // The label and icon rows name no default, and their fallback to the button's own values is
    // told only in the help text, while the color row marks it with Default::inherited().
    static const std::vector<FieldDescriptor> table = {
        {.key = "label",
         .label = "Label",
         .help = "The text the button shows in this state. Without one, the button's label is used."},
        {.key = "color",
         .label = "Color",
         .kind = Kind::color(),
         .defaultValue = Default::inherited(),
         .help = "The button's color in this state. Auto uses the button's color."},
        {.key = "icon",
         .label = "Icon",
         .kind = Kind::sfSymbol(),
         .help = "The SF Symbol the button shows in this state. Without one, the button's icon is used."},
    };
    return table;
}

const std::vector<FieldDescriptor>& RecordFieldDescriptors::chainStep() {
    // Both bounds of the delay are inclusive: 0 and 600000 pass NumericRange::contains, 600001
    // does not. The help text spells the limit out, so it must change together with
    // maximumChainStepDelay.
    static const std::vector<FieldDescriptor> table = {
        {.key = "buttonId",
         .label = "Button",
         .kind = Kind::buttonReference(),
         .isRequired = true,
         .help = "The button this step runs."},
        {.key = "delay",
         .label = "Delay (ms)",
         .kind = Kind::integer(),
         .defaultValue = Default::integer(0),
         .help = "Milliseconds to wait after this step before the next one, up to 600000 (10 minutes).",
         .numericRange = NumericRange{.minimum = 0, .maximum = double(maximumChainStepDelay)}},
    };
    return table;
}

}  // namespace corvane
