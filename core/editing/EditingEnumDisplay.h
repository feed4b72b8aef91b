/*
 * Holds the display tables for the deck's enumerated settings and the templates that read them. A
 * lookup goes from an enumerator through caseDisplay to its table row, and editingChoices walks
 * the codec's case list and joins each raw text with that row to make the list an editor offers.
 * The tables are compile-time constants, so lookups have no setup step and share no mutable state.
 * A table is compared with the codec's case list when a lookup is first instantiated for its
 * enumeration, so adding an enumerator means extending its table as well.
 */
#pragma once

// How an editor shows the cases of the deck's enumerated settings: a display name, an SF
// Symbol and the phone OS versions that offer the case.
//
// An enumeration takes part by specialising EditingEnumDisplay with its cases' displays in
// declaration order (the order of codec::allCases, checked at compile time):
//
//     template <> struct EditingEnumDisplay<ButtonRepeat> {
//         static constexpr std::array cases = {
//             EditingCaseDisplay{ButtonRepeat::once, "Once", "1.circle"}, ...};
//     };
//
// which gives editingLabel(value), editingSymbol(value), editingAvailability(value) and
// editingChoices<E>().

#include "core/codec/EnumCoding.h"
#include "core/editing/EditingChoice.h"
#include "core/editing/PlatformAvailability.h"
#include "core/model/ButtonConfig.h"
#include "core/model/ButtonEnums.h"
#include "core/model/PageType.h"
#include "core/model/SectionType.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// One table row. Rows are written by position and E is deduced from the first value, so the member
// order is part of how every table below is written. The views do not own their text; the tables
// give them string literals, which live as long as the program.
template <class E>
struct EditingCaseDisplay {
    E value;
    std::string_view label;
    std::string_view symbol;
    // Every case is offered on all platforms unless its enumeration says otherwise.
    PlatformAvailability availability = PlatformAvailability::allPlatforms();
};

// Declared but left undefined on purpose: an enumeration without a specialisation fails the
// concept below, and a call such as editingLabel(value) is rejected as having no matching
// function. A specialisation must be visible before the first use of the lookups for its type.
template <class E>
struct EditingEnumDisplay;

// Asks only that the enumeration is coded and that a `cases` member exists. Whether the rows are
// complete and in order is checked separately in caseDisplay, where a mistake gives a readable
// message instead of a missing overload.
template <class E>
concept EditingDisplayedEnum = codec::CodedEnum<E> && requires {
    EditingEnumDisplay<E>::cases;
};

namespace detail {

// The display table lists every case once, in declaration order, so a case's display is
// found by its position.
template <class E>
constexpr bool displaysFollowDeclarationOrder() {
    constexpr auto& displays = EditingEnumDisplay<E>::cases;
    constexpr auto declared = codec::allCases<E>();
    // Comparing the sizes first keeps the loop's index inside the display table and also catches
    // rows left over at the end.
    if (displays.size() != declared.size()) return false;
    for (std::size_t i = 0; i < declared.size(); ++i) {
        // Equal sizes and equal values at each position rule out missing, repeated and swapped
        // rows together. If an enumeration is declared as once, continuous and its table starts
        // with continuous, the check fails at index 0.
        if (displays[i].value != declared[i]) return false;
    }
    return true;
}

template <EditingDisplayedEnum E>
constexpr const EditingCaseDisplay<E>& caseDisplay(E value) {
    // Evaluated when this template is instantiated for E, so a table that no lookup uses yet is
    // not checked.
    static_assert(displaysFollowDeclarationOrder<E>(), "display table must list every case in declaration order");
    // Finds the row by comparing values, not by using the enumerator's number as an index, so the
    // enumerators may have any underlying numbers. The result refers into the static table and
    // stays valid for the whole run.
    for (const auto& display : EditingEnumDisplay<E>::cases) {
        if (display.value == value) return display;
    }
    // Gives a value cast from an undeclared number a defined result: such a ButtonRepeat would
    // show as "Once".
    return EditingEnumDisplay<E>::cases[0];  // unreachable for a declared case
}

}  // namespace detail

// The display name of a case.
template <EditingDisplayedEnum E>
constexpr std::string_view editingLabel(E value) {
    // The view points at the table's literal, so callers may keep it without copying.
    return detail::caseDisplay(value).label;
}

// The SF Symbol name of a case.
template <EditingDisplayedEnum E>
constexpr std::string_view editingSymbol(E value) {
    return detail::caseDisplay(value).symbol;
}

// Reports the restriction only. Comparing it with the phone's OS version is left to the caller.
template <EditingDisplayedEnum E>
constexpr PlatformAvailability editingAvailability(E value) {
    return detail::caseDisplay(value).availability;
}

// One choice per case, in declaration order: the raw value, the display name, the symbol
// (always present) and the availability.
template <EditingDisplayedEnum E>
std::vector<EditingChoice> editingChoices() {
    // Cases with a limited availability are included and carry their limit, so the caller has to
    // filter the list for the phone at hand.
    std::vector<EditingChoice> choices;
    for (E value : codec::allCases<E>()) {
        // Copies the views into strings, so each choice owns its text. The stored value comes from
        // the codec and not from the label, so rewording a label leaves existing decks readable.
        // The designated initialisers must keep the member order of EditingChoice.
        choices.push_back(EditingChoice{
            .value = std::string(codec::rawText(value)),
            .label = std::string(editingLabel(value)),
            .symbol = std::string(editingSymbol(value)),
            .availability = editingAvailability(value),
        });
    }
    return choices;
}

// Labels are written out because they can't be derived from the enumerator names, as "REST API"
// for restApi and "Forget PIN" for forgetPin show.
template <>
struct EditingEnumDisplay<ButtonAction> {
    static constexpr std::array cases = {
        EditingCaseDisplay{ButtonAction::inject, "Inject", "text.cursor"},
        EditingCaseDisplay{ButtonAction::switchTab, "Switch Tab", "safari"},
        EditingCaseDisplay{ButtonAction::launchApp, "Launch App", "arrow.up.forward.app"},
        EditingCaseDisplay{ButtonAction::forgetPin, "Forget PIN", "lock.open"},
        EditingCaseDisplay{ButtonAction::runShortcut, "Run Shortcut", "square.stack.3d.up"},
        EditingCaseDisplay{ButtonAction::systemAction, "System Action", "gearshape"},
        EditingCaseDisplay{ButtonAction::toggle, "Toggle", "switch.2"},
        EditingCaseDisplay{ButtonAction::scanBarcode, "Scan Barcode", "barcode.viewfinder"},
        EditingCaseDisplay{ButtonAction::restApi, "REST API", "network"},
        EditingCaseDisplay{ButtonAction::toggleChecked, "Toggle Checked", "checklist"},
        EditingCaseDisplay{ButtonAction::counter, "Counter", "number"},
        EditingCaseDisplay{ButtonAction::cycle, "Cycle", "arrow.triangle.2.circlepath"},
        EditingCaseDisplay{ButtonAction::keystroke, "Keystroke", "keyboard"},
        EditingCaseDisplay{ButtonAction::chain, "Chain", "link"},
        EditingCaseDisplay{ButtonAction::ai, "AI", "sparkles"},
        EditingCaseDisplay{ButtonAction::dictation, "Dictation", "mic"},
        EditingCaseDisplay{ButtonAction::transcribe, "Transcribe", "waveform"},
    };
};

// Some symbols have a different name from the shape they stand for: rounded uses "rectangle", pill
// uses "capsule" and squircle uses "app". The compile-time check covers values and order, not
// these texts.
template <>
struct EditingEnumDisplay<ButtonShape> {
    static constexpr std::array cases = {
        EditingCaseDisplay{ButtonShape::rounded, "Rounded", "rectangle"},
        EditingCaseDisplay{ButtonShape::square, "Square", "square"},
        EditingCaseDisplay{ButtonShape::pill, "Pill", "capsule"},
        EditingCaseDisplay{ButtonShape::circle, "Circle", "circle"},
        EditingCaseDisplay{ButtonShape::hexagon, "Hexagon", "hexagon"},
        EditingCaseDisplay{ButtonShape::octagon, "Octagon", "octagon"},
        EditingCaseDisplay{ButtonShape::squircle, "Squircle", "app"},
    };
};

// The only enumeration with cases of its own availability: the last three animations need
// iOS 18.
template <>
struct EditingEnumDisplay<ButtonAnimation> {
    // The first three rows leave out the fourth member and get allPlatforms() from its default.
    // For wiggle, editingAvailability therefore returns iOS(18), while pulse is offered
    // everywhere.
    static constexpr std::array cases = {
        EditingCaseDisplay{ButtonAnimation::none, "None", "nosign"},
        EditingCaseDisplay{ButtonAnimation::pulse, "Pulse", "waveform.path.ecg"},
        EditingCaseDisplay{ButtonAnimation::variableColor, "Variable Color", "wifi"},
        EditingCaseDisplay{ButtonAnimation::wiggle, "Wiggle", "arrow.left.and.right", PlatformAvailability::iOS(18)},
        EditingCaseDisplay{ButtonAnimation::breathe, "Breathe", "lungs", PlatformAvailability::iOS(18)},
        EditingCaseDisplay{ButtonAnimation::rotate, "Rotate", "arrow.clockwise", PlatformAvailability::iOS(18)},
    };
};

// The smallest complete example: editingChoices<ButtonRepeat>() gives two choices, "Once" with the
// symbol "1.circle" and then "Continuous" with "repeat".
template <>
struct EditingEnumDisplay<ButtonRepeat> {
    static constexpr std::array cases = {
        EditingCaseDisplay{ButtonRepeat::once, "Once", "1.circle"},
        EditingCaseDisplay{ButtonRepeat::continuous, "Continuous", "repeat"},
    };
};

// Labels may hold characters outside ASCII, such as the accented letter in the appExpose row, so
// code that measures or cuts them must not take one byte for one character.
template <>
struct EditingEnumDisplay<SystemAction> {
    static constexpr std::array cases = {
        EditingCaseDisplay{SystemAction::missionControl, "Mission Control", "macwindow.on.rectangle"},
        EditingCaseDisplay{SystemAction::showDesktop, "Show Desktop", "menubar.dock.rectangle"},
        EditingCaseDisplay{SystemAction::appExpose, "App Expos\u00e9", "rectangle.split.3x1"},
        EditingCaseDisplay{SystemAction::launchpad, "Launchpad", "square.grid.3x3"},
        EditingCaseDisplay{SystemAction::spotlight, "Spotlight", "magnifyingglass"},
        EditingCaseDisplay{SystemAction::lockScreen, "Lock Screen", "lock"},
        EditingCaseDisplay{SystemAction::notificationCenter, "Notification Center", "bell"},
        EditingCaseDisplay{SystemAction::minimizeWindow, "Minimize Window", "minus.square"},
        EditingCaseDisplay{SystemAction::maximizeWindow, "Maximize Window", "arrow.up.left.and.arrow.down.right"},
        EditingCaseDisplay{SystemAction::closeWindow, "Close Window", "xmark.square"},
        EditingCaseDisplay{SystemAction::nextWindow, "Next Window", "arrow.right.square"},
        EditingCaseDisplay{SystemAction::previousWindow, "Previous Window", "arrow.left.square"},
    };
};

template <>
struct EditingEnumDisplay<URLMatchMode> {
    static constexpr std::array cases = {
        EditingCaseDisplay{URLMatchMode::contains, "Contains", "text.magnifyingglass"},
        EditingCaseDisplay{URLMatchMode::exact, "Exact", "equal"},
        EditingCaseDisplay{URLMatchMode::startsWith, "Starts With", "arrow.right.to.line"},
    };
};

// The labels name the device as the user knows it, "iPhone" and "Computer", where the code says
// phone and host.
template <>
struct EditingEnumDisplay<ShortcutTarget> {
    static constexpr std::array cases = {
        EditingCaseDisplay{ShortcutTarget::phone, "iPhone", "iphone"},
        EditingCaseDisplay{ShortcutTarget::host, "Computer", "desktopcomputer"},
    };
};

template <>
struct EditingEnumDisplay<ChainErrorPolicy> {
    static constexpr std::array cases = {
        EditingCaseDisplay{ChainErrorPolicy::stop, "Stop", "stop.circle"},
        EditingCaseDisplay{ChainErrorPolicy::skip, "Skip", "forward"},
    };
};

// The enumeration is nested in ButtonConfig, which is why the full model header is included here.
// The label of `both` spells out the two outputs, because "Both" alone would not say which ones.
template <>
struct EditingEnumDisplay<ButtonConfig::AIOutput> {
    static constexpr std::array cases = {
        EditingCaseDisplay{ButtonConfig::AIOutput::inject, "Inject", "text.cursor"},
        EditingCaseDisplay{ButtonConfig::AIOutput::speak, "Speak", "speaker.wave.2"},
        EditingCaseDisplay{ButtonConfig::AIOutput::both, "Inject & Speak", "text.bubble"},
    };
};

// Also covers `buttons`, the type for ordinary button sections, so a list built from this table
// offers it beside the dock, tabs, VS Code and spaces rows.
template <>
struct EditingEnumDisplay<SectionType> {
    static constexpr std::array cases = {
        EditingCaseDisplay{SectionType::dock, "Dock", "dock.rectangle"},
        EditingCaseDisplay{SectionType::tabs, "Tabs", "square.on.square"},
        EditingCaseDisplay{SectionType::vscode, "VS Code", "chevron.left.forwardslash.chevron.right"},
        EditingCaseDisplay{SectionType::spaces, "Spaces", "squares.below.rectangle"},
        EditingCaseDisplay{SectionType::buttons, "Buttons", "square.grid.2x2"},
    };
};

// PageType::buttons is shown as "Grid", while SectionType::buttons is shown as "Buttons" with the
// same symbol. Labels therefore do not identify a case across enumerations; use the stored value
// for that.
template <>
struct EditingEnumDisplay<PageType> {
    static constexpr std::array cases = {
        EditingCaseDisplay{PageType::buttons, "Grid", "square.grid.2x2"},
        EditingCaseDisplay{PageType::list, "List", "list.bullet"},
    };
};

}  // namespace corvane
