/*
 * Assembles the complete field table of a button for each action and keeps it for the life of the
 * program. The first call to fields() builds the tables of all actions at once: it copies
 * commonFields(), which joins the authored rows with hostDerivedFields(), and adds the rows that
 * ButtonActionFieldDescriptors returns. The tables are function-local statics, so C++ initializes
 * them once even when several threads call, and the returned references stay valid until the
 * program shuts down.
 */
#include "core/editing/ButtonFieldDescriptors.h"

#include "core/codec/EnumCoding.h"
#include "core/editing/ButtonActionFieldDescriptors.h"
#include "core/editing/EditingEnumDisplay.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

namespace corvane {

namespace {

using Kind = FieldValueKind;
using Default = FieldDefault;
using enum InspectorSection;
using enum FieldOrigin;

// Rows are offered on all platforms; only "confirmTimeout" is bounded.
std::vector<FieldDescriptor> authoredFields() {
    // Moving a row changes where the editor writes that key. id and action are the two rows closed
    // to editing in the app. color and shape have an inherited default because their fallback lies
    // outside the button, in its section or the deck. confirmTimeout has a minimum of 1, no
    // maximum and the sentinel -1, so 3 and 600 are both in range, while 0 is neither in range nor
    // a sentinel.
    return {
        {.key = "id",
         .label = "ID",
         .isRequired = true,
         .section = advanced,
         .help = "A unique name for this button. It never changes once the button exists.",
         .isEditableInApp = false},
        {.key = "label",
         .label = "Label",
         .help = "The text shown on the button. Leave it empty for an icon-only button."},
        {.key = "icon",
         .label = "Icon",
         .kind = Kind::sfSymbol(),
         .section = appearance,
         .help = "The SF Symbol shown on the button."},
        {.key = "color",
         .label = "Color",
         .kind = Kind::color(),
         .defaultValue = Default::inherited(),
         .section = appearance,
         .help = "The button color. Without one, the button uses its section's color, then blue."},
        {.key = "shape",
         .label = "Shape",
         .kind = Kind::enumeration(editingChoices<ButtonShape>()),
         .defaultValue = Default::inherited(),
         .section = appearance,
         .help = "The button shape. Without one, the button uses the deck's default shape."},
        {.key = "animation",
         .label = "Animation",
         .kind = Kind::enumeration(editingChoices<ButtonAnimation>()),
         .defaultValue = Default::text("none"),
         .section = appearance,
         .help = "An effect played on the button's icon."},
        // The deck key of the record field animationRepeat.
        {.key = "repeat",
         .label = "Repeat",
         .kind = Kind::enumeration(editingChoices<ButtonRepeat>()),
         .defaultValue = Default::text("once"),
         .section = appearance,
         .help = "Whether the animation plays once per tap or loops continuously."},
        {.key = "action",
         .label = "Action",
         .kind = Kind::enumeration(editingChoices<ButtonAction>()),
         .defaultValue = Default::text("inject"),
         .help = "What the button does when tapped. It is chosen when the button is added.",
         .isEditableInApp = false},
        {.key = "visible",
         .label = "Visible",
         .kind = Kind::bool_(),
         .defaultValue = Default::bool_(true),
         .section = advanced,
         .help = "Turn off to hide the button without removing it."},
        {.key = "enabled",
         .label = "Enabled",
         .kind = Kind::bool_(),
         .defaultValue = Default::bool_(true),
         .section = advanced,
         .help = "Turn off to show the button dimmed and unresponsive."},
        {.key = "confirm",
         .label = "Confirm Before Running",
         .kind = Kind::bool_(),
         .defaultValue = Default::bool_(false),
         .section = advanced,
         .help = "Require a second tap before the button runs."},
        {.key = "confirmTimeout",
         .label = "Confirm Timeout",
         .kind = Kind::integer(),
         .defaultValue = Default::integer(3),
         .section = advanced,
         .help = "Seconds to wait for the second tap before the button resets. Use -1 to wait indefinitely.",
         .numericRange = NumericRange{.minimum = 1, .sentinels = {-1}}},
        {.key = "metadata",
         .label = "Metadata",
         .kind = Kind::map(),
         .section = advanced,
         .help = "Extra name and value pairs to keep with the button."},
    };
}

// Filled by the host: no default, advanced, not required, not editable, no range.
FieldDescriptor hostDerivedRow(std::string key, std::string label, FieldValueKind kind, std::string help) {
    // Section, origin and editability are fixed here, so a row added to the host table can't
    // become editable because a member was left out.
    return {.key = std::move(key),
            .label = std::move(label),
            .kind = std::move(kind),
            .section = advanced,
            .origin = FieldOrigin::hostDerived,
            .help = std::move(help),
            .isEditableInApp = false};
}

}  // namespace

const std::vector<FieldDescriptor>& ButtonFieldDescriptors::hostDerivedFields() {
    static const std::vector<FieldDescriptor> table = {
        hostDerivedRow("appIconData", "App Icon", Kind::text(),
                       "The icon of the app a Launch App button opens. Managed by Corvane."),
        hostDerivedRow("groupId", "Section ID", Kind::text(),
                       "The section this button belongs to. Managed by Corvane."),
        hostDerivedRow("groupColor", "Section Color", Kind::color(),
                       "The color of the section this button belongs to. Managed by Corvane."),
        hostDerivedRow("hasChildren", "Opens a List", Kind::bool_(),
                       "Whether tapping the button opens a list of items. Managed by Corvane."),
        hostDerivedRow("providerActions", "Swipe Actions", Kind::list(),
                       "Swipe actions offered by an integration. Managed by Corvane."),
        hostDerivedRow("detailFields", "Detail Fields", Kind::list(),
                       "Extra details shown for an item from an integration. Managed by Corvane."),
    };
    return table;
}

const std::vector<FieldDescriptor>& ButtonFieldDescriptors::commonFields() {
    static const std::vector<FieldDescriptor> table = [] {
        std::vector<FieldDescriptor> rows = authoredFields();
        // The host rows are copied, not moved, because hostDerivedFields() returns a reference to
        // its own shared table, which has to stay intact for its other callers.
        std::ranges::copy(hostDerivedFields(), std::back_inserter(rows));
        return rows;
    }();
    return table;
}

const std::vector<FieldDescriptor>& ButtonFieldDescriptors::fields(ButtonAction action) {
    static const auto tables = [] {
        constexpr auto actions = codec::allCases<ButtonAction>();
        std::array<std::vector<FieldDescriptor>, actions.size()> result;
        for (std::size_t i = 0; i < actions.size(); ++i) {
            // Starts from a copy of the shared common rows, then moves in the action's rows, which
            // arrive as a temporary list and can be given up. For "chain" that makes 19 + 2 = 21
            // rows; for "forgetPin" it stays at 19.
            result[i] = commonFields();
            std::ranges::move(ButtonActionFieldDescriptors::fields(actions[i], true), std::back_inserter(result[i]));
        }
        return result;
    }();
    constexpr auto actions = codec::allCases<ButtonAction>();
    // The slot is the action's position in allCases, the same order in which the tables were
    // filled, so the enumerators' numeric values don't matter. This relies on the action being one
    // of the listed cases.
    auto position = std::ranges::find(actions, action) - actions.begin();
    return tables[static_cast<std::size_t>(position)];
}

const std::set<std::string>& ButtonFieldDescriptors::excludedKeys() {
    // The set is static so that a reference to it can be returned, in the same form as
    // ChromeRowFieldDescriptors::excludedDockKeys().
    static const std::set<std::string> keys;
    return keys;
}

}  // namespace corvane
