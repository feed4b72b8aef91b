#pragma once

#include "host/platform/windows/WindowLayer.h"

#include <optional>
#include <string>

namespace corvane {

// The application a window belongs to: its desktop-entry id (the counterpart of a bundle
// identifier) and its name as the user sees it.
struct WindowApplication {
    std::optional<std::string> id{};
    std::optional<std::string> name{};

    bool operator==(const WindowApplication&) const = default;

    // What the window's own names tell when no desktop entry is known for it: the application
    // id or class instance as id, the class name as name.
    static WindowApplication fromWindowNames(const DesktopWindow& window);
};

// Finds the application of a window. Used from the main thread.
class WindowApplications {
public:
    virtual ~WindowApplications() = default;

    virtual WindowApplication applicationOf(const DesktopWindow& window) = 0;
};

}  // namespace corvane
