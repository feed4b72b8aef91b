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
    static const std::vector<FieldDescriptor> table = {
        {.key = "label",
         .label = "Label",
         .kind = Kind::text(),
         .isRequired = false,
         .defaultValue = Default::none(),
         .section = essential,
         .origin = authored,
         .help = "The text the button shows in this state. Without one, the button's label is used.",
         .isEditableInApp = true},
        {.key = "color",
         .label = "Color",
         .kind = Kind::color(),
         .isRequired = false,
         .defaultValue = Default::inherited(),
         .section = essential,
         .origin = authored,
         .help = "The button's color in this state. Auto uses the button's color.",
         .isEditableInApp = true},
        {.key = "icon",
         .label = "Icon",
         .kind = Kind::sfSymbol(),
         .isRequired = false,
         .defaultValue = Default::none(),
         .section = essential,
         .origin = authored,
         .help = "The SF Symbol the button shows in this state. Without one, the button's icon is used.",
         .isEditableInApp = true},
    };
    return table;
}

const std::vector<FieldDescriptor>& RecordFieldDescriptors::chainStep() {
    static const std::vector<FieldDescriptor> table = {
        {.key = "buttonId",
         .label = "Button",
         .kind = Kind::buttonReference(),
         .isRequired = true,
         .defaultValue = Default::none(),
         .section = essential,
         .origin = authored,
         .help = "The button this step runs.",
         .isEditableInApp = true},
        {.key = "delay",
         .label = "Delay (ms)",
         .kind = Kind::integer(),
         .isRequired = false,
         .defaultValue = Default::integer(0),
         .section = essential,
         .origin = authored,
         .help = "Milliseconds to wait after this step before the next one, up to 600000 (10 minutes).",
         .isEditableInApp = true,
         .numericRange = NumericRange{.minimum = 0, .maximum = double(maximumChainStepDelay)}},
    };
    return table;
}

}  // namespace corvane
