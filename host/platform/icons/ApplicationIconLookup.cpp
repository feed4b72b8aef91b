#include "host/platform/icons/ApplicationIconLookup.h"

namespace corvane {

std::expected<std::string, ApplicationIconLookup::Failure> ApplicationIconLookup::fetchAppIcon(
    std::string_view desktopId) {
    const auto entry = applications_.application(desktopId);
    if (!entry) return std::unexpected(Failure::noApplication);
    return iconOf(*entry);
}

std::expected<std::string, ApplicationIconLookup::Failure> ApplicationIconLookup::iconOf(const DesktopEntry& entry) {
    if (entry.icon.empty()) return std::unexpected(Failure::noIcon);
    auto icon = icons_.icon(entry.icon);
    if (!icon) return std::unexpected(Failure::noIcon);
    return std::move(*icon);
}

}  // namespace corvane
