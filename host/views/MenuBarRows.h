#pragma once

#include "host/views/MenuBarItem.h"

#include <functional>

class QWidget;

namespace corvane {

// Runs the command of a menu line. For the login toggle `checked` is the state the user chose;
// false returned means the change failed and the toggle goes back, quietly.
using MenuBarCommandRunner = std::function<bool(const MenuBarItem& item, bool checked)>;

namespace MenuBarRows {

// A text line of the menu: its symbol in its tint, the text in its tint and style; a pairing
// code line shows the code after the text. Texts are never read as markup.
QWidget* labelRow(const MenuBarItem& item, QWidget* parent);

}  // namespace MenuBarRows

}  // namespace corvane
