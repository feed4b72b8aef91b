#include "host/config/LaunchButtonIcons.h"

#include "host/config/ConfigLogging.h"
#include "host/platform/icons/ApplicationIcons.h"
#include "host/platform/icons/IconEncoder.h"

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
    const std::optional<QImage> icon = icons.applicationIcon(bundleId, iconSize);
    if (!icon) {
        qCDebug(lcConfigService, "Could not find application for desktop-entry ID: %s", bundleId.c_str());
        return std::nullopt;
    }
    auto encoded = IconEncoder::encodeAsBase64PNG(*icon, QSize(iconSize, iconSize));
    if (!encoded) qCDebug(lcConfigService, "Failed to encode icon as PNG for %s", bundleId.c_str());
    return encoded;
}

}  // namespace corvane::LaunchButtonIcons
