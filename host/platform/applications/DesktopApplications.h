#pragma once

#include "host/platform/applications/DesktopEntryFiles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The desktop's installed applications, known by their desktop-entry ids, and the choices
// the user made among them.
class DesktopApplications {
public:
    virtual ~DesktopApplications() = default;

    // The application's entry; absent when none is installed under that id.
    virtual std::optional<DesktopEntry> application(std::string_view desktopId) = 0;
    // The id of the application that opens folders, when one is set.
    virtual std::optional<std::string> defaultFileManager() = 0;
    // The desktop's favourite applications (GNOME's dash, Plasma's pinned launchers) in their
    // order, as ids without ".desktop"; absent where the desktop keeps none.
    virtual std::optional<std::vector<std::string>> favoriteApps() = 0;
    // Differs from an earlier stamp when what application() answers may have changed since
    // (applications installed, removed or changed): who keeps its answers compares stamps.
    virtual std::uint64_t changeStamp() = 0;
};

}  // namespace corvane
