/*
 * Defines the choices a button can name and ties each case to its deck text through a constexpr
 * EnumTraits table. Text is looked up in these tables, and a text without a row yields no case;
 * the fallback is then chosen by the button's accessors, not here. An enum and its table are
 * separate lists that must be changed together, since the compiler does not demand a row for a new
 * case. The two shape helpers answer layout questions from the case alone.
 */
#pragma once

// The choices a button's settings name. A button keeps each of them as the raw text of the
// deck and resolves it through its `resolved…` accessors; the conversions to and from those
// texts are codec::rawText and codec::enumFromRawText (exact, case-sensitive). The cases are
// listed in declaration order, the order in which the deck editor offers them.

#include "core/codec/EnumCoding.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// inject is what a button resolves to when its action is absent or unknown, so a misspelt action
// behaves as inject. A new case also needs a row in the table below, or no deck text can select
// it.
enum class ButtonAction {
    inject,
    switchTab,
    launchApp,
    forgetPin,
    runShortcut,
    systemAction,
    toggle,
    scanBarcode,
    restApi,
    toggleChecked,
    counter,
    cycle,
    keystroke,
    chain,
    ai,
    dictation,
    transcribe,
};

// These names fill a button's separate "systemAction" setting; the action text "systemAction" is a
// case of ButtonAction instead. No case here serves as a fallback, so an unknown name resolves to
// nothing.
enum class SystemAction {
    missionControl,
    showDesktop,
    appExpose,
    launchpad,
    spotlight,
    lockScreen,
    notificationCenter,
    minimizeWindow,
    maximizeWindow,
    closeWindow,
    nextWindow,
    previousWindow,
};

// none is a real case with its own text and also the fallback, so a deck that says "none" and one
// that says nothing resolve alike.
enum class ButtonAnimation { none, pulse, variableColor, wiggle, breathe, rotate };

// Read from the deck key "repeat"; once applies when that text is absent or unknown.
enum class ButtonRepeat { once, continuous };

// No shape is a fixed fallback: the caller of resolvedShape() supplies the one to use when a
// button names none.
enum class ButtonShape { rounded, square, pill, circle, hexagon, octagon, squircle };

// The shape must be drawn with equal width and height.
constexpr bool requiresSquareAspect(ButtonShape shape) {
    // The switch has no default label, so compilers that warn about unhandled cases point here
    // when a shape is added. hidesLabel() returns this same answer, so a shape placed in the true
    // group also loses its label.
    switch (shape) {
        case ButtonShape::circle:
        case ButtonShape::hexagon:
        case ButtonShape::octagon:
        case ButtonShape::squircle: return true;
        // square belongs to the group without the equal-sides rule, whatever its name suggests,
        // and so keeps its label just as rounded and pill do.
        case ButtonShape::rounded:
        case ButtonShape::square:
        case ButtonShape::pill: return false;
    }
    // Reached only by a value outside the listed cases, such as a cast integer; it keeps the
    // function from ending without a result.
    return false;
}

// The shape leaves no room for a label, so none is drawn.
constexpr bool hidesLabel(ButtonShape shape) { return requiresSquareAspect(shape); }

// contains is the fallback, also for a near miss such as "startswith", because the case of letters
// counts.
enum class URLMatchMode { contains, exact, startsWith };

// phone is the fallback, so host applies only when the deck names it exactly.
enum class ShortcutTarget { phone, host };

// stop is the fallback, so a misspelt "Skip" stops the chain instead of passing over the error.
enum class ChainErrorPolicy { stop, skip };

// The texts are part of the deck format. Renaming a C++ case leaves stored decks readable, but
// changing its text makes decks that hold the old one resolve to inject.
template <>
struct codec::EnumTraits<ButtonAction> {
    static constexpr std::string_view typeName = "ButtonAction";
    // The array's length and element type are deduced from the rows, so adding one needs no count
    // to be updated. The explicit string_view gives the rows the type pair<ButtonAction,
    // string_view>; bare literals would be deduced as const char pointers.
    static constexpr std::array cases = {
        std::pair{ButtonAction::inject, std::string_view("inject")},
        std::pair{ButtonAction::switchTab, std::string_view("switchTab")},
        std::pair{ButtonAction::launchApp, std::string_view("launchApp")},
        std::pair{ButtonAction::forgetPin, std::string_view("forgetPin")},
        std::pair{ButtonAction::runShortcut, std::string_view("runShortcut")},
        std::pair{ButtonAction::systemAction, std::string_view("systemAction")},
        std::pair{ButtonAction::toggle, std::string_view("toggle")},
        std::pair{ButtonAction::scanBarcode, std::string_view("scanBarcode")},
        std::pair{ButtonAction::restApi, std::string_view("restApi")},
        std::pair{ButtonAction::toggleChecked, std::string_view("toggleChecked")},
        std::pair{ButtonAction::counter, std::string_view("counter")},
        std::pair{ButtonAction::cycle, std::string_view("cycle")},
        std::pair{ButtonAction::keystroke, std::string_view("keystroke")},
        std::pair{ButtonAction::chain, std::string_view("chain")},
        std::pair{ButtonAction::ai, std::string_view("ai")},
        std::pair{ButtonAction::dictation, std::string_view("dictation")},
        std::pair{ButtonAction::transcribe, std::string_view("transcribe")},
    };
};

template <>
struct codec::EnumTraits<SystemAction> {
    static constexpr std::string_view typeName = "SystemAction";
    // A case without a row here could not be told from a misspelt name: resolvedSystemAction()
    // would return nothing for it.
    static constexpr std::array cases = {
        std::pair{SystemAction::missionControl, std::string_view("missionControl")},
        std::pair{SystemAction::showDesktop, std::string_view("showDesktop")},
        std::pair{SystemAction::appExpose, std::string_view("appExpose")},
        std::pair{SystemAction::launchpad, std::string_view("launchpad")},
        std::pair{SystemAction::spotlight, std::string_view("spotlight")},
        std::pair{SystemAction::lockScreen, std::string_view("lockScreen")},
        std::pair{SystemAction::notificationCenter, std::string_view("notificationCenter")},
        std::pair{SystemAction::minimizeWindow, std::string_view("minimizeWindow")},
        std::pair{SystemAction::maximizeWindow, std::string_view("maximizeWindow")},
        std::pair{SystemAction::closeWindow, std::string_view("closeWindow")},
        std::pair{SystemAction::nextWindow, std::string_view("nextWindow")},
        std::pair{SystemAction::previousWindow, std::string_view("previousWindow")},
    };
};

template <>
struct codec::EnumTraits<ButtonAnimation> {
    static constexpr std::string_view typeName = "ButtonAnimation";
    // Texts keep the inner capital of their case: "variableColor" matches, while "variablecolor"
    // finds no row and resolves to none.
    static constexpr std::array cases = {
        std::pair{ButtonAnimation::none, std::string_view("none")},
        std::pair{ButtonAnimation::pulse, std::string_view("pulse")},
        std::pair{ButtonAnimation::variableColor, std::string_view("variableColor")},
        std::pair{ButtonAnimation::wiggle, std::string_view("wiggle")},
        std::pair{ButtonAnimation::breathe, std::string_view("breathe")},
        std::pair{ButtonAnimation::rotate, std::string_view("rotate")},
    };
};

template <>
struct codec::EnumTraits<ButtonRepeat> {
    static constexpr std::string_view typeName = "ButtonRepeat";
    static constexpr std::array cases = {
        std::pair{ButtonRepeat::once, std::string_view("once")},
        std::pair{ButtonRepeat::continuous, std::string_view("continuous")},
    };
};

template <>
struct codec::EnumTraits<ButtonShape> {
    static constexpr std::string_view typeName = "ButtonShape";
    // Rows follow the order of the enum, which is the order of the editor's choices, so a new
    // shape goes in the same place in both lists.
    static constexpr std::array cases = {
        std::pair{ButtonShape::rounded, std::string_view("rounded")},
        std::pair{ButtonShape::square, std::string_view("square")},
        std::pair{ButtonShape::pill, std::string_view("pill")},
        std::pair{ButtonShape::circle, std::string_view("circle")},
        std::pair{ButtonShape::hexagon, std::string_view("hexagon")},
        std::pair{ButtonShape::octagon, std::string_view("octagon")},
        std::pair{ButtonShape::squircle, std::string_view("squircle")},
    };
};

template <>
struct codec::EnumTraits<URLMatchMode> {
    static constexpr std::string_view typeName = "URLMatchMode";
    static constexpr std::array cases = {
        std::pair{URLMatchMode::contains, std::string_view("contains")},
        std::pair{URLMatchMode::exact, std::string_view("exact")},
        std::pair{URLMatchMode::startsWith, std::string_view("startsWith")},
    };
};

template <>
struct codec::EnumTraits<ShortcutTarget> {
    static constexpr std::string_view typeName = "ShortcutTarget";
    static constexpr std::array cases = {
        std::pair{ShortcutTarget::phone, std::string_view("phone")},
        std::pair{ShortcutTarget::host, std::string_view("host")},
    };
};

template <>
struct codec::EnumTraits<ChainErrorPolicy> {
    static constexpr std::string_view typeName = "ChainErrorPolicy";
    // Both policies have a row although stop is the fallback, so a deck can also state it openly
    // and the case can be turned back into text.
    static constexpr std::array cases = {
        std::pair{ChainErrorPolicy::stop, std::string_view("stop")},
        std::pair{ChainErrorPolicy::skip, std::string_view("skip")},
    };
};

}  // namespace corvane
