#include "host/config/LaunchButtonIcons.h"

#include "host/config/ConfigLogging.h"
#include "host/platform/icons/ApplicationIcons.h"

namespace corvane::LaunchButtonIcons {

namespace {

void updateIcon(ButtonConfig& button, const ApplicationIcons& icons) {
    if (button.resolvedAction() != ButtonAction::launchApp || !button.bundleId) return;
    button.appIconData = fetchAppIcon(*button.bundleId, icons);
}

}  // namespace

Config populateAppIcons(Config config, const ApplicationIcons& icons) {
    for (ConfigPage& page : config.pages) {
        for (ButtonItem& entry : page.buttons) {
            if (ButtonConfig* button = entry.button()) {
                updateIcon(*button, icons);
            } else {
                for (ButtonConfig& member : entry.group()->buttons) updateIcon(member, icons);
            }
        }
    }
    return config;
}

std::optional<std::string> fetchAppIcon(const std::string& bundleId, const ApplicationIcons& icons) {
    auto icon = icons.applicationIcon(bundleId);
    if (icon) return std::move(*icon);
    if (icon.error() == ApplicationIcons::Failure::notEncoded) {
        qCDebug(lcConfigService, "Failed to encode icon as PNG for %s", bundleId.c_str());
    } else {
        qCDebug(lcConfigService, "Could not find application for desktop-entry ID: %s", bundleId.c_str());
    }
    return std::nullopt;
}

}  // namespace corvane::LaunchButtonIcons
