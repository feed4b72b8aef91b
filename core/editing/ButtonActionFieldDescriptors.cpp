/*
 * Builds the field rows that belong to one button action. fields() hands the action to rows(),
 * whose switch calls the matching builder, and then stamps the caller's editability flag on each
 * row. The builders share no state and make new descriptors on each call, so the caller owns the
 * returned list and may change or move it. Members a row leaves out keep FieldDescriptor's
 * defaults. The order of rows within a builder is kept all the way to the caller.
 */
#include "core/editing/ButtonActionFieldDescriptors.h"

#include "core/editing/EditingEnumDisplay.h"
#include "core/editing/EditingStringChoices.h"
#include "core/editing/RecordFieldDescriptors.h"

namespace corvane {

namespace {

using Kind = FieldValueKind;
using Default = FieldDefault;
using enum InspectorSection;
using enum FieldOrigin;

// Every row is offered on all platforms; isEditableInApp is set by the caller's argument.

// Shared by "inject", "dictation" and "transcribe".
FieldDescriptor silenceTimeout() {
    // The default of 1.5 lies inside the range of 0.5 to 10. The value -1 lies below the minimum,
    // so it is listed as a sentinel; the help text explains it to the user, and the two have to
    // change together.
    return {.key = "silenceTimeout",
            .label = "Silence Timeout",
            .kind = Kind::number(),
            .defaultValue = Default::number(1.5),
            .section = advanced,
            .help = "Seconds of silence before voice input finishes. Use -1 to wait until you tap Done.",
            .numericRange = NumericRange{.minimum = 0.5, .maximum = 10, .sentinels = {-1}}};
}

// Shared by "toggle" and "toggleChecked".
FieldDescriptor checked() {
    // The runtimeState origin sets this row apart from the settings a person picks: its value
    // changes as the button is used.
    return {.key = "checked",
            .label = "Checked",
            .kind = Kind::bool_(),
            .defaultValue = Default::bool_(false),
            .section = advanced,
            .origin = runtimeState,
            .help = "Whether the toggle is on. Managed by Corvane as you use the button."};
}

// The "prompt" key also appears in ai() with another help text. The two don't clash, because
// rows() calls one builder per action.
std::vector<FieldDescriptor> inject() {
    return {
        {.key = "prompt",
         .label = "Prompt",
         .kind = Kind::multilineText(),
         .isRequired = true,
         .help = "The text to send. Wrap a word in double braces, like {{name}}, to fill it in by voice when the "
                 "button is tapped."},
        {.key = "auto",
         .label = "Auto Voice Fill",
         .kind = Kind::bool_(),
         .defaultValue = Default::bool_(false),
         .section = advanced,
         .help = "Start listening as soon as the preview opens and send when you stop speaking."},
        silenceTimeout(),
    };
}

// The default is the text "contains", not a URLMatchMode value, so the compiler can't tie it to
// the choices built from the enum. If that choice's text is renamed, this line has to change too.
// The same goes for the text defaults in runShortcut(), chain() and ai().
std::vector<FieldDescriptor> switchTab() {
    return {
        {.key = "url",
         .label = "URL Pattern",
         .kind = Kind::urlPattern(),
         .isRequired = true,
         .help = "The address of the browser tab to switch to."},
        {.key = "urlMatch",
         .label = "Match",
         .kind = Kind::enumeration(editingChoices<URLMatchMode>()),
         .defaultValue = Default::text("contains"),
         .section = advanced,
         .help = "How the pattern is compared with each tab's address."},
    };
}

std::vector<FieldDescriptor> launchApp() {
    return {
        {.key = "bundleId",
         .label = "App",
         .kind = Kind::app(),
         .isRequired = true,
         .help = "The app to open or bring to the front."},
    };
}

std::vector<FieldDescriptor> runShortcut() {
    return {
        {.key = "shortcut",
         .label = "Shortcut Name",
         .isRequired = true,
         .help = "The name of the Apple Shortcut to run."},
        {.key = "target",
         .label = "Run On",
         .kind = Kind::enumeration(editingChoices<ShortcutTarget>()),
         .defaultValue = Default::text("phone"),
         .section = advanced,
         .help = "Whether the shortcut runs on your iPhone or on your computer."},
    };
}

std::vector<FieldDescriptor> systemAction() {
    return {
        {.key = "systemAction",
         .label = "System Action",
         .kind = Kind::enumeration(editingChoices<SystemAction>()),
         .isRequired = true,
         .help = "The desktop feature to trigger, such as Show Desktop or Lock Screen."},
    };
}

// The method has a default, GET, which leaves the URL as the one required row. The timeout is a
// whole number from 1 to 300 with no sentinel, so 0 and -1 both fall outside its range, unlike the
// silence timeout, where -1 has a meaning.
std::vector<FieldDescriptor> restApi() {
    return {
        {.key = "httpMethod",
         .label = "Method",
         .kind = Kind::enumeration(EditingStringChoices::httpMethod()),
         .defaultValue = Default::text("GET"),
         .help = "The request method. Requests use GET when none is set."},
        {.key = "httpURL",
         .label = "Request URL",
         .isRequired = true,
         .help = "The full address to send the request to, starting with http:// or https://."},
        {.key = "httpHeaders",
         .label = "Headers",
         .kind = Kind::map(),
         .section = advanced,
         .help = "Extra headers to send with the request, such as Authorization."},
        {.key = "httpBody",
         .label = "Body",
         .kind = Kind::multilineText(),
         .section = advanced,
         .help = "The request body, as JSON or plain text."},
        {.key = "timeoutSeconds",
         .label = "Timeout",
         .kind = Kind::integer(),
         .defaultValue = Default::integer(30),
         .section = advanced,
         .help = "Seconds to wait for a response, up to 300.",
         .numericRange = NumericRange{.minimum = 1, .maximum = 300}},
    };
}

std::vector<FieldDescriptor> counter() {
    return {
        {.key = "count",
         .label = "Count",
         .kind = Kind::integer(),
         .defaultValue = Default::integer(0),
         .section = advanced,
         .origin = runtimeState,
         .help = "The current count. Managed by Corvane as you use the button.",
         .numericRange = NumericRange{.minimum = -999999999, .maximum = 999999999}},
    };
}

// cycleIndex has a minimum but no maximum, in line with the help text, which says larger numbers
// wrap around: with 3 states, an index of 4 stands for 4 mod 3 = 1, the second state. The number
// of states isn't known when this table is built.
std::vector<FieldDescriptor> cycle() {
    return {
        {.key = "states",
         .label = "States",
         .kind = Kind::records(RecordFieldDescriptors::cycleState()),
         .isRequired = true,
         .help = "The states the button steps through, each with its own label, color, and icon."},
        {.key = "cycleIndex",
         .label = "Current State",
         .kind = Kind::integer(),
         .defaultValue = Default::integer(0),
         .section = advanced,
         .origin = runtimeState,
         .help = "The current state, counting from 0 for the first. A larger number wraps around the states. "
                 "Managed by Corvane as you use the button.",
         .numericRange = NumericRange{.minimum = 0}},
    };
}

std::vector<FieldDescriptor> keystroke() {
    return {
        {.key = "keystroke",
         .label = "Keystroke",
         .kind = Kind::keystroke(),
         .isRequired = true,
         .help = "The key combination to send to your computer, such as cmd+z."},
    };
}

// The fields of a single step come from RecordFieldDescriptors::chainStep(), so a change to what a
// step can hold belongs there. cycle() nests its states in the same way.
std::vector<FieldDescriptor> chain() {
    return {
        {.key = "steps",
         .label = "Steps",
         .kind = Kind::records(RecordFieldDescriptors::chainStep()),
         .isRequired = true,
         .help = "The buttons to run in order, each with an optional delay afterward."},
        {.key = "onError",
         .label = "On Error",
         .kind = Kind::enumeration(editingChoices<ChainErrorPolicy>()),
         .defaultValue = Default::text("stop"),
         .section = advanced,
         .help = "Whether the chain stops or skips to the next step when a step fails."},
    };
}

// The context default is a list, {"app"}, because a choice set can hold several choices at once,
// while the enumeration rows take a single text. The voice row sets no default; its help text
// names the deck's voice as the fallback.
std::vector<FieldDescriptor> ai() {
    return {
        {.key = "prompt",
         .label = "Prompt",
         .kind = Kind::multilineText(),
         .isRequired = true,
         .help = "The instruction sent to your AI provider."},
        {.key = "output",
         .label = "Output",
         .kind = Kind::enumeration(editingChoices<ButtonConfig::AIOutput>()),
         .defaultValue = Default::text("speak"),
         .section = advanced,
         .help = "Whether the reply is typed at the cursor, spoken aloud, or both."},
        {.key = "voice",
         .label = "Voice",
         .section = advanced,
         .help = "The voice used to speak the reply. Without one, the deck's voice is used."},
        {.key = "context",
         .label = "Context",
         .kind = Kind::choiceSet(EditingStringChoices::aiContext()),
         .defaultValue = Default::strings({"app"}),
         .section = advanced,
         .help = "What to share from your computer with the prompt. When not set, only App is shared."},
    };
}

// silenceTimeout() comes first here but last in inject(). The position matters, because the
// button's table keeps this order and new keys are written to the deck in table order.
std::vector<FieldDescriptor> dictation() {
    return {
        silenceTimeout(),
        {.key = "speakdown",
         .label = "Speakdown",
         .kind = Kind::bool_(),
         .defaultValue = Default::bool_(false),
         .section = advanced,
         .help = "Turn spoken trigger words into formatted text as you dictate."},
    };
}

std::vector<FieldDescriptor> transcribe() { return {silenceTimeout()}; }

// The switch has no default label, so compilers that check switches over enums can warn when a
// ButtonAction is added without a case.
std::vector<FieldDescriptor> rows(ButtonAction action) {
    switch (action) {
        case ButtonAction::inject: return inject();
        case ButtonAction::switchTab: return switchTab();
        case ButtonAction::launchApp: return launchApp();
        case ButtonAction::forgetPin: return {};
        case ButtonAction::runShortcut: return runShortcut();
        case ButtonAction::systemAction: return systemAction();
        case ButtonAction::toggle: return {checked()};
        case ButtonAction::scanBarcode: return {};
        case ButtonAction::restApi: return restApi();
        case ButtonAction::toggleChecked: return {checked()};
        case ButtonAction::counter: return counter();
        case ButtonAction::cycle: return cycle();
        case ButtonAction::keystroke: return keystroke();
        case ButtonAction::chain: return chain();
        case ButtonAction::ai: return ai();
        case ButtonAction::dictation: return dictation();
        case ButtonAction::transcribe: return transcribe();
    }
    // Reached only by a value that matches no enumerator; it gets no rows, like the actions that
    // have nothing to configure.
    return {};
}

}  // namespace

// The flag is written after the rows are built, so it replaces whatever a builder set. Setting
// isEditableInApp inside a builder has no effect on the result.
std::vector<FieldDescriptor> ButtonActionFieldDescriptors::fields(ButtonAction action, bool editableInApp) {
    std::vector<FieldDescriptor> result = rows(action);
    for (FieldDescriptor& row : result) row.isEditableInApp = editableInApp;
    return result;
}

}  // namespace corvane
