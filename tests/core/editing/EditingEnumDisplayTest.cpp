/*
 * Fixes what the editor shows for enumeration values and for a few fixed string lists: raw value,
 * label, symbol and the platform they need. A shared template helper walks the choices of one
 * enumeration and checks them against a literal table, then asks the per-value lookups for the
 * same case, so the list and the lookups can't drift apart. Separate tests cover availability, use
 * of the lookups in constant expressions, and the string lists, which carry no symbols. Order
 * counts throughout, because rows are paired by position.
 */
#include "core/editing/EditingEnumDisplay.h"
#include "core/editing/EditingStringChoices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// value, label, symbol of one case
struct Shown {
    std::string value;
    std::string label;
    // A plain string here, while the choice holds an optional symbol; comparing the two makes a
    // choice without a symbol fail.
    std::string symbol;
};

// Checks one enumeration E against its full table. The rows must follow the order of
// codec::allCases<E>(), since index i is used for the choice, the expected row and the enum value
// alike.
template <class E>
void expectDisplays(const std::vector<Shown>& expected) {
    const std::vector<EditingChoice> choices = editingChoices<E>();
    // A wrong count leaves this helper before any indexing, but the calling test goes on with its
    // next enumeration. The size of the display table is printed to show whether the table or the
    // expected list is off.
    ASSERT_EQ(choices.size(), expected.size()) << EditingEnumDisplay<E>::cases.size();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(choices[i].value, expected[i].value) << i;
        EXPECT_EQ(choices[i].label, expected[i].label) << expected[i].value;
        EXPECT_EQ(choices[i].symbol, expected[i].symbol) << expected[i].value;
        // Goes from the position back to the enum value, so the direct lookups below are tested
        // with the same case that produced choices[i].
        E value = codec::allCases<E>()[i];
        EXPECT_EQ(editingLabel(value), expected[i].label);
        EXPECT_EQ(editingSymbol(value), expected[i].symbol);
    }
}

// The tables are complete lists, so a case added to one of these enumerations needs a row here at
// the matching position or the size check fails.
TEST(EditingEnumDisplay, EveryCaseOfEveryEnumeration) {
    // Labels are not simply the raw value split at capitals: "restApi" is shown as "REST API" and
    // "forgetPin" as "Forget PIN".
    expectDisplays<ButtonAction>({
        {"inject", "Inject", "text.cursor"},
        {"switchTab", "Switch Tab", "safari"},
        {"launchApp", "Launch App", "arrow.up.forward.app"},
        {"forgetPin", "Forget PIN", "lock.open"},
        {"runShortcut", "Run Shortcut", "square.stack.3d.up"},
        {"systemAction", "System Action", "gearshape"},
        {"toggle", "Toggle", "switch.2"},
        {"scanBarcode", "Scan Barcode", "barcode.viewfinder"},
        {"restApi", "REST API", "network"},
        {"toggleChecked", "Toggle Checked", "checklist"},
        {"counter", "Counter", "number"},
        {"cycle", "Cycle", "arrow.triangle.2.circlepath"},
        {"keystroke", "Keystroke", "keyboard"},
        {"chain", "Chain", "link"},
        {"ai", "AI", "sparkles"},
        {"dictation", "Dictation", "mic"},
        {"transcribe", "Transcribe", "waveform"},
    });
    expectDisplays<ButtonShape>({
        {"rounded", "Rounded", "rectangle"},
        {"square", "Square", "square"},
        {"pill", "Pill", "capsule"},
        {"circle", "Circle", "circle"},
        {"hexagon", "Hexagon", "hexagon"},
        {"octagon", "Octagon", "octagon"},
        {"squircle", "Squircle", "app"},
    });
    expectDisplays<ButtonAnimation>({
        {"none", "None", "nosign"},
        {"pulse", "Pulse", "waveform.path.ecg"},
        {"variableColor", "Variable Color", "wifi"},
        {"wiggle", "Wiggle", "arrow.left.and.right"},
        {"breathe", "Breathe", "lungs"},
        {"rotate", "Rotate", "arrow.clockwise"},
    });
    expectDisplays<ButtonRepeat>({{"once", "Once", "1.circle"}, {"continuous", "Continuous", "repeat"}});
    // The accented letter is spelled as its two UTF-8 bytes. Strings compare byte by byte, so a
    // plain e followed by a combining accent would look the same on screen and still fail.
    expectDisplays<SystemAction>({
        {"missionControl", "Mission Control", "macwindow.on.rectangle"},
        {"showDesktop", "Show Desktop", "menubar.dock.rectangle"},
        {"appExpose", "App Expos\xC3\xA9", "rectangle.split.3x1"},  // precomposed e with acute
        {"launchpad", "Launchpad", "square.grid.3x3"},
        {"spotlight", "Spotlight", "magnifyingglass"},
        {"lockScreen", "Lock Screen", "lock"},
        {"notificationCenter", "Notification Center", "bell"},
        {"minimizeWindow", "Minimize Window", "minus.square"},
        {"maximizeWindow", "Maximize Window", "arrow.up.left.and.arrow.down.right"},
        {"closeWindow", "Close Window", "xmark.square"},
        {"nextWindow", "Next Window", "arrow.right.square"},
        {"previousWindow", "Previous Window", "arrow.left.square"},
    });
    expectDisplays<URLMatchMode>({
        {"contains", "Contains", "text.magnifyingglass"},
        {"exact", "Exact", "equal"},
        {"startsWith", "Starts With", "arrow.right.to.line"},
    });
    // The raw value and the label can be unrelated words: "host" is shown as "Computer".
    expectDisplays<ShortcutTarget>({{"phone", "iPhone", "iphone"}, {"host", "Computer", "desktopcomputer"}});
    expectDisplays<ChainErrorPolicy>({{"stop", "Stop", "stop.circle"}, {"skip", "Skip", "forward"}});
    // "inject" has the same label and symbol here as in ButtonAction, but the two enumerations are
    // looked up separately by type.
    expectDisplays<ButtonConfig::AIOutput>({
        {"inject", "Inject", "text.cursor"},
        {"speak", "Speak", "speaker.wave.2"},
        {"both", "Inject & Speak", "text.bubble"},
    });
    expectDisplays<SectionType>({
        {"dock", "Dock", "dock.rectangle"},
        {"tabs", "Tabs", "square.on.square"},
        {"vscode", "VS Code", "chevron.left.forwardslash.chevron.right"},
        {"spaces", "Spaces", "squares.below.rectangle"},
        {"buttons", "Buttons", "square.grid.2x2"},
    });
    // The raw value "buttons" is labelled "Grid" for a page and "Buttons" for a section, so a
    // label can't be found from the raw text without knowing the enumeration.
    expectDisplays<PageType>({{"buttons", "Grid", "square.grid.2x2"}, {"list", "List", "list.bullet"}});
}

TEST(EditingEnumDisplay, OnlyTheNewerAnimationsNeedIOS18) {
    const std::vector<EditingChoice> choices = editingChoices<ButtonAnimation>();
    // Without this count an empty list would pass, since the loop below would have nothing to
    // check.
    ASSERT_EQ(choices.size(), 6u);
    for (const EditingChoice& choice : choices) {
        bool newer = choice.value == "wiggle" || choice.value == "breathe" || choice.value == "rotate";
        // Checks both directions: the three newer animations must ask for iOS 18, and "none",
        // "pulse" and "variableColor" must not be restricted.
        EXPECT_EQ(choice.availability, newer ? PlatformAvailability::iOS(18) : PlatformAvailability::allPlatforms())
            << choice.value;
    }
    for (const EditingChoice& choice : editingChoices<ButtonAction>()) {
        EXPECT_EQ(choice.availability, PlatformAvailability::allPlatforms()) << choice.value;
    }
}

// The checks run while compiling, so a wrong value, or a lookup that stops being usable in a
// constant expression, breaks the build instead of failing a run.
TEST(EditingEnumDisplay, LookupsAreConstant) {
    static_assert(editingLabel(ShortcutTarget::phone) == "iPhone");
    static_assert(editingSymbol(SectionType::vscode) == "chevron.left.forwardslash.chevron.right");
    static_assert(editingAvailability(ButtonAnimation::rotate) == PlatformAvailability::iOS(18));
    static_assert(editingAvailability(ButtonShape::pill) == PlatformAvailability::allPlatforms());
}

TEST(EditingStringChoices, FixedListsWithoutSymbols) {
    // Reduces a list to value and label pairs for comparison, and on the way checks that each
    // choice has no symbol and no platform limit. EXPECT is needed here because a fatal ASSERT
    // returns nothing and so can't be used in a lambda that returns a value.
    auto values = [](const std::vector<EditingChoice>& choices) {
        std::vector<std::pair<std::string, std::string>> result;
        for (const EditingChoice& choice : choices) {
            EXPECT_EQ(choice.symbol, std::nullopt) << choice.value;
            EXPECT_EQ(choice.availability, PlatformAvailability::allPlatforms()) << choice.value;
            result.emplace_back(choice.value, choice.label);
        }
        return result;
    };
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(values(EditingStringChoices::httpMethod()),
              (Pairs{{"GET", "GET"}, {"POST", "POST"}, {"PUT", "PUT"}, {"PATCH", "PATCH"}, {"DELETE", "DELETE"}}));
    // The stored value "natural" is shown as "Manual". In the other label the hex escape ends by
    // itself before the Z, because Z is not a hex digit; a letter from A to F there would be read
    // as part of the escape.
    EXPECT_EQ(values(EditingStringChoices::sortOrder()),
              (Pairs{{"natural", "Manual"}, {"alpha", "A\xE2\x80\x93Z"}}));  // en dash
    EXPECT_EQ(values(EditingStringChoices::triggerMatch()), (Pairs{{"any", "Any"}, {"all", "All"}}));
    EXPECT_EQ(values(EditingStringChoices::aiContext()), (Pairs{{"app", "App"},
                                                                {"screen", "Screen"},
                                                                {"selection", "Selection"},
                                                                {"terminal", "Terminal"},
                                                                {"network", "Network"}}));
    // Compares addresses, not contents: both calls must return a reference to the same list
    // instead of building a new one.
    EXPECT_EQ(&EditingStringChoices::sortOrder(), &EditingStringChoices::sortOrder()) << "built once";
}

}  // namespace
}  // namespace corvane
