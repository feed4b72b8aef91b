/*
 * Chooses where a text is pasted from and with which keys, from the names a window goes by.
 * forWindow() compares the window's application id, class instance and class name with two fixed
 * lists and falls back to the plain shortcut when neither matches. Nothing is kept between calls,
 * so the same window gives the same route each time.
 */
#include "host/platform/keyboard/PasteShortcut.h"

#include <QtCore/QString>

#include <array>
#include <string_view>

namespace corvane::PasteShortcut {

namespace {

constexpr std::uint16_t vKey = 9;

// Application ids and class names of terminal emulators, compared without letter case.
constexpr std::array<std::string_view, 42> terminalNames = {
    "org.gnome.Terminal",
    "gnome-terminal",
    "gnome-terminal-server",
    "org.gnome.Console",
    "kgx",
    "org.gnome.Ptyxis",
    "ptyxis",
    "org.kde.konsole",
    "konsole",
    "org.kde.yakuake",
    "yakuake",
    "xterm",
    "uxterm",
    "urxvt",
    "rxvt",
    "rxvt-unicode",
    "kitty",
    "alacritty",
    "org.wezfurlong.wezterm",
    "wezterm",
    "com.gexperts.Tilix",
    "tilix",
    "terminator",
    "xfce4-terminal",
    "lxterminal",
    "mate-terminal",
    "qterminal",
    "sakura",
    "st",
    "st-256color",
    "stterm",
    "foot",
    "footclient",
    "guake",
    "terminology",
    "cool-retro-term",
    "io.elementary.terminal",
    "deepin-terminal",
    "termite",
    "roxterm",
    "com.mitchellh.ghostty",
    "contour",
};

// Terminals of the xterm family: no key of theirs pastes the clipboard, Shift+Insert pastes the
// selection.
constexpr std::array<std::string_view, 8> selectionPastingTerminals = {
    "xterm", "uxterm", "urxvt", "rxvt", "rxvt-unicode", "st", "st-256color", "stterm",
};

template <std::size_t count>
bool isListed(const std::string& name, const std::array<std::string_view, count>& names) {
    if (name.empty()) return false;
    const QString text = QString::fromStdString(name);
    // The whole name has to match, apart from case: "XTerm" is found as "xterm", while "st" does
    // not match a name that merely contains it.
    for (std::string_view listed : names)
        if (text.compare(QLatin1String(listed.data(), static_cast<qsizetype>(listed.size())), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

template <std::size_t count>
bool namesOneOf(const DesktopWindow& window, const std::array<std::string_view, count>& names) {
    return isListed(window.appId, names) || isListed(window.classInstance, names) || isListed(window.className, names);
}

}  // namespace

bool isTerminal(const DesktopWindow& window) { return namesOneOf(window, terminalNames); }

PasteRoute forWindow(const std::optional<DesktopWindow>& window) {
    // This test has to come before isTerminal(): these names stand in terminalNames too, so in the
    // other order xterm would get Ctrl+Shift+V and the clipboard.
    if (window && namesOneOf(*window, selectionPastingTerminals))
        return {PasteRoute::Source::selection, {insertKeyCode, ModifierFlag::shift}};
    if (window && isTerminal(*window))
        return {PasteRoute::Source::clipboard, {vKey, ModifierFlag::control | ModifierFlag::shift}};
    // An absent window ends here as well, so an unknown target gets the same route as an ordinary
    // program.
    return {PasteRoute::Source::clipboard, {vKey, ModifierFlag::control}};
}

}  // namespace corvane::PasteShortcut
