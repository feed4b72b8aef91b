#pragma once

#include <qcoro/qcorotask.h>

#include <expected>
#include <string>

namespace corvane {

// Opens folders, files and web addresses with the desktop's default applications. The object
// must outlive the tasks it returns.
class DesktopOpener {
public:
    // What was opened, or why it could not be (a sentence naming the cause).
    using Opened = std::expected<void, std::string>;

    virtual ~DesktopOpener() = default;

    // Succeeds once the desktop has handed the item to an application; fails when it found
    // none, or the opener or the application refused it.
    virtual QCoro::Task<Opened> openPath(std::string path) = 0;
    virtual QCoro::Task<Opened> openURL(std::string url) = 0;
};

}  // namespace corvane
