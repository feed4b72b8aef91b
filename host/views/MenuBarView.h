#pragma once

#include "host/views/MenuBarItem.h"
#include "host/views/MenuBarState.h"

#include <QtCore/QString>

#include <vector>

namespace corvane::MenuBarView {

// The symbol name of the tray icon: the most pressing failure, a warning, or whether phones
// are connected.
QString menuBarIconName(const MenuBarState& state);

// The menu from top to bottom: the status, the commands, the pairing and deck information,
// and "Quit".
std::vector<MenuBarItem> items(const MenuBarState& state, bool launchAtLogin);

// The three parts above "Quit", each on its own.
std::vector<MenuBarItem> statusSection(const MenuBarState& state);
std::vector<MenuBarItem> actionsSection(bool launchAtLogin);
std::vector<MenuBarItem> configInfoSection(const MenuBarState& state);

}  // namespace corvane::MenuBarView
