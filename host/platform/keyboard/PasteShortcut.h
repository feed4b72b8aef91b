#pragma once

#include "host/platform/keyboard/KeyEvents.h"
#include "host/platform/windows/WindowLayer.h"

#include <optional>

namespace corvane::PasteShortcut {

// How a text reaches a window by pasting: from which of the desktop's clipboards, with which
// keys.
struct PasteRoute {
    enum class Source {
        clipboard,
        // The selection (X11's PRIMARY), which the xterm family pastes with Shift+Insert.
        selection,
    };
    Source source = Source::clipboard;
    KeyCombination keys;

    bool operator==(const PasteRoute&) const = default;
};

// The key code of Insert (the position of Help on the deck's ANSI layout).
inline constexpr std::uint16_t insertKeyCode = 114;

// How to paste into the given window: the selection with Shift+Insert in the xterm family
// (xterm, uxterm, rxvt, urxvt, st), which binds no key to the clipboard; the clipboard with
// Ctrl+Shift+V in other terminals and with Ctrl+V elsewhere.
PasteRoute forWindow(const std::optional<DesktopWindow>& window);

// Whether the window belongs to a terminal emulator, by its application id or class names.
bool isTerminal(const DesktopWindow& window);

}  // namespace corvane::PasteShortcut
