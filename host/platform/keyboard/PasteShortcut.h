#pragma once

#include "host/platform/keyboard/KeyEvents.h"
#include "host/platform/windows/WindowLayer.h"

#include <optional>

namespace corvane::PasteShortcut {

// The keys that paste into the given window: Ctrl+Shift+V in a terminal, Ctrl+V elsewhere.
KeyCombination forWindow(const std::optional<DesktopWindow>& window);

// Whether the window belongs to a terminal emulator, by its application id or class names.
bool isTerminal(const DesktopWindow& window);

}  // namespace corvane::PasteShortcut
