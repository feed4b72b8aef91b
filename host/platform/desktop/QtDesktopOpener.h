#pragma once

#include "host/platform/desktop/DesktopOpener.h"

namespace corvane {

// Through QDesktopServices (xdg-open on Linux desktops).
class QtDesktopOpener final : public DesktopOpener {
public:
    bool openPath(const std::string& path) override;
    bool openURL(const std::string& url) override;
};

}  // namespace corvane
