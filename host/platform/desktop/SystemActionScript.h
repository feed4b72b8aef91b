#pragma once

#include "core/model/ButtonEnums.h"

#include <string>

namespace corvane::SystemActionScript {

// The AppleScript that performs the action through System Events: a key press for every
// action but the notification centre, which is opened by clicking the menu bar clock.
std::string source(SystemAction action);

}  // namespace corvane::SystemActionScript
