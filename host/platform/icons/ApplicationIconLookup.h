#pragma once

#include "host/platform/applications/DesktopApplications.h"
#include "host/platform/icons/ApplicationIcons.h"
#include "host/platform/icons/DesktopIcons.h"

namespace corvane {

// The one way the host finds an application's icon: its desktop entry through
// DesktopApplications, the icon the entry names (an icon theme name or a file) through
// DesktopIcons, drawn at 48 × 48. Both must outlive the lookup.
class ApplicationIconLookup final : public ApplicationIcons {
public:
    ApplicationIconLookup(DesktopApplications& applications, DesktopIcons& icons)
        : applications_(applications), icons_(icons) {}

    std::expected<std::string, Failure> applicationIcon(std::string_view desktopId) const override;
    std::uint64_t changeStamp() const override;
    // The same for an entry already at hand.
    std::expected<std::string, Failure> iconOf(const DesktopEntry& entry) const;

private:
    DesktopApplications& applications_;
    DesktopIcons& icons_;
};

}  // namespace corvane
