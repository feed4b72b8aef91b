#pragma once

#include <string>

namespace corvane {

// Opens folders, files and web addresses with the desktop's default applications.
class DesktopOpener {
public:
    virtual ~DesktopOpener() = default;

    // Whether the desktop accepted the request; the application opens on its own time.
    virtual bool openPath(const std::string& path) = 0;
    virtual bool openURL(const std::string& url) = 0;
};

}  // namespace corvane
