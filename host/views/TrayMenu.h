#pragma once

#include "host/views/MenuBarRows.h"

#include <vector>

class QMenu;

namespace corvane {

// Fills the tray icon's menu with the menu lines, replacing what it held: texts as rows,
// commands as actions with their shortcuts, the login toggle as a checkable action.
namespace TrayMenu {

void fill(QMenu& menu, const std::vector<MenuBarItem>& items, const MenuBarCommandRunner& run);

}  // namespace TrayMenu

}  // namespace corvane
