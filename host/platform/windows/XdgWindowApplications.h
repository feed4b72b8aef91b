#pragma once

#include "host/platform/windows/WindowApplications.h"

#include <map>
#include <tuple>

namespace corvane {

// The desktop entry of a window (DesktopEntryFiles, the XDG data folders): the entry named
// after the window's application id or class, else the one whose StartupWMClass is the
// window's class. Answers are kept per window class, so the entries are searched once per
// application.
class XdgWindowApplications final : public WindowApplications {
public:
    WindowApplication applicationOf(const DesktopWindow& window) override;

private:
    using Key = std::tuple<std::string, std::string, std::string>;
    std::map<Key, WindowApplication> known_;
};

}  // namespace corvane
