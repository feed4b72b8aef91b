#include "host/config/LaunchButtonIcons.h"

#include "host/config/ConfigLogging.h"
#include "host/platform/icons/ApplicationIcons.h"

#include <utility>

namespace corvane {

namespace {

bool isLaunchButton(const ButtonConfig& button) {
    return button.bundleId && button.resolvedAction() == ButtonAction::launchApp;
}

// Calls `visit` with the entry's button, or with each member of the entry's group.
template <class Entry, class Visit>
void forEachButton(Entry& entry, Visit&& visit) {
    if (auto* button = entry.button()) {
        visit(*button);
    } else {
        for (auto& member : entry.group()->buttons) visit(member);
    }
}

}  // namespace

void LaunchButtonIcons::populate(ConfigPages& pages) {
    if (const std::uint64_t stamp = icons_.changeStamp(); stamp != cachedStamp_) {
        cache_.clear();
        cachedStamp_ = stamp;
    }
    for (std::size_t index = 0; index < pages.size(); ++index) {
        // Read first: a page whose icons stay as they are is not written, so it stays shared.
        bool changes = false;
        for (const ButtonItem& entry : std::as_const(pages)[index].buttons) {
            forEachButton(entry, [&](const ButtonConfig& button) {
                changes = changes || (isLaunchButton(button) && button.appIconData != iconOf(*button.bundleId));
            });
        }
        if (!changes) continue;
        // Only the entries holding launch buttons are written: the page's other entries stay
        // shared with the deck the page was copied from.
        PageEntries& entries = pages[index].buttons;
        for (std::size_t entry = 0; entry < entries.size(); ++entry) {
            bool launches = false;
            forEachButton(std::as_const(entries)[entry],
                          [&](const ButtonConfig& button) { launches = launches || isLaunchButton(button); });
            if (!launches) continue;
            forEachButton(entries[entry], [&](ButtonConfig& button) {
                if (isLaunchButton(button)) button.appIconData = iconOf(*button.bundleId);
            });
        }
    }
}

const SharedOptional<std::string>& LaunchButtonIcons::iconOf(const std::string& bundleId) {
    const auto cached = cache_.find(bundleId);
    if (cached != cache_.end()) return cached->second;
    return cache_.emplace(bundleId, fetchAppIcon(bundleId, icons_)).first->second;
}

std::optional<std::string> LaunchButtonIcons::fetchAppIcon(const std::string& bundleId, const ApplicationIcons& icons) {
    auto icon = icons.applicationIcon(bundleId);
    if (icon) return std::move(*icon);
    if (icon.error() == ApplicationIcons::Failure::notEncoded) {
        qCDebug(lcConfigService, "Failed to encode icon as PNG for %s", bundleId.c_str());
    } else {
        qCDebug(lcConfigService, "Could not find application for desktop-entry ID: %s", bundleId.c_str());
    }
    return std::nullopt;
}

}  // namespace corvane
