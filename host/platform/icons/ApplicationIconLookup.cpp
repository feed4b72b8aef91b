/*
 * Chains two lookups, desktop id to entry and entry to icon, and maps the failures of both onto
 * one set.
 */
#include "host/platform/icons/ApplicationIconLookup.h"

namespace corvane {

std::expected<std::string, ApplicationIcons::Failure> ApplicationIconLookup::applicationIcon(
    std::string_view desktopId) const {
    const auto entry = applications_.application(desktopId);
    if (!entry) return std::unexpected(Failure::noApplication);
    return iconOf(*entry);
}

// The application stamp is multiplied before the XOR so that the two sides don't cancel out: plain
// XOR would give 3 both for stamps 1 and 2 and for 2 and 1.
std::uint64_t ApplicationIconLookup::changeStamp() const {
    // Another stamp of either gives another mix.
    return applications_.changeStamp() * 0x9e3779b97f4a7c15ULL ^ icons_.changeStamp();
}

std::expected<std::string, ApplicationIcons::Failure> ApplicationIconLookup::iconOf(const DesktopEntry& entry) const {
    if (entry.icon.empty()) return std::unexpected(Failure::noIcon);
    auto icon = icons_.icon(entry.icon);
    if (!icon) return std::unexpected(icon.error() == IconFailure::notEncoded ? Failure::notEncoded : Failure::noIcon);
    return std::move(*icon);
}

}  // namespace corvane
