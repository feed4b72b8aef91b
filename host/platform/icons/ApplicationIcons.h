#pragma once

#include <QtGui/QImage>

#include <optional>
#include <string>

namespace corvane {

// The icons of installed applications, found by the application's desktop-entry id (what the
// deck calls a bundle id).
class ApplicationIcons {
public:
    virtual ~ApplicationIcons() = default;

    // The application's icon, at `size` pixels when it is drawn from a vector image and as
    // stored otherwise; absent when no application has the id or its icon cannot be read.
    virtual std::optional<QImage> applicationIcon(const std::string& desktopId, int size) const = 0;
};

}  // namespace corvane
