#pragma once

#include <qcoro/qcorotask.h>

#include <expected>
#include <string>

namespace corvane {

// Why an application could not be started or brought to the front.
struct LaunchFailure {
    enum class Kind {
        // No installed application has the id.
        notFound,
        // The application exists but could not be started.
        failed,
    };
    Kind kind = Kind::failed;
    std::string description{};

    bool operator==(const LaunchFailure&) const = default;
};

// Starts applications by their desktop-entry id ("org.gnome.Calculator", with or without
// ".desktop"), or brings an open window of one to the front instead.
class ApplicationLauncher {
public:
    virtual ~ApplicationLauncher() = default;

    virtual QCoro::Task<std::expected<void, LaunchFailure>> launch(std::string desktopId) = 0;
};

}  // namespace corvane
