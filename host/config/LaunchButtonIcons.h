#pragma once

#include "core/model/Config.h"

#include <optional>
#include <string>

namespace corvane {

class ApplicationIcons;

// The icons of the deck's launch buttons, which phones show because they cannot look
// applications up themselves. Looked up afresh on every load; nothing is cached.
namespace LaunchButtonIcons {

// The deck with a fresh icon on every launch button (action launchApp with a bundle id) of
// every page, hidden ones and group members included; a button whose application is not
// found loses the icon the deck file gave it. Other buttons are left as they are.
Config populateAppIcons(Config config, const ApplicationIcons& icons);

// The application's icon as base64 PNG text, or nothing (with a debug line) when there is no
// such application or its icon cannot be encoded.
std::optional<std::string> fetchAppIcon(const std::string& bundleId, const ApplicationIcons& icons);

}  // namespace LaunchButtonIcons

}  // namespace corvane
