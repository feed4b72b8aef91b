#include "host/platform/keyboard/PasteShortcut.h"

#include <QtCore/QString>

#include <array>
#include <string_view>

namespace corvane::PasteShortcut {

namespace {

constexpr std::uint16_t vKey = 9;

// Application ids and class names of terminal emulators, compared without letter case.
constexpr std::array<std::string_view, 40> terminalNames = {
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

bool namesTerminal(const std::string& name) {
    if (name.empty()) return false;
    const QString text = QString::fromStdString(name);
    for (std::string_view terminal : terminalNames)
        if (text.compare(QLatin1String(terminal.data(), static_cast<qsizetype>(terminal.size())),
                         Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace

bool isTerminal(const DesktopWindow& window) {
    return namesTerminal(window.appId) || namesTerminal(window.classInstance) || namesTerminal(window.className);
}

KeyCombination forWindow(const std::optional<DesktopWindow>& window) {
    if (window && isTerminal(*window)) return {vKey, ModifierFlag::control | ModifierFlag::shift};
    return {vKey, ModifierFlag::control};
}

}  // namespace corvane::PasteShortcut
