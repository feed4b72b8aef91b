#pragma once

#include <QtGui/QIcon>

namespace corvane::ApplicationIcon {

// The host's icon, "dev.corvane.host": from the desktop's icon theme where it is installed,
// else the copy built into the program.
QIcon icon();

}  // namespace corvane::ApplicationIcon
