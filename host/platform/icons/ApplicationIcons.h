#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace corvane {

// The icons of installed applications, found by the application's desktop-entry id (what the
// deck calls a bundle id), as phones receive them: base64 of a 48 × 48 PNG image.
class ApplicationIcons {
public:
    enum class Failure {
        // No application is installed under the id.
        noApplication,
        // The entry names no icon that could be found.
        noIcon,
        // The icon was found but could not be drawn as a PNG.
        notEncoded,
    };

    virtual ~ApplicationIcons() = default;
    // `desktopId` with or without ".desktop"; an id that is not a plain file name names nothing.
    virtual std::expected<std::string, Failure> applicationIcon(std::string_view desktopId) const = 0;
    // Differs from an earlier stamp when what applicationIcon() answers may have changed since
    // (applications or icons installed, removed or changed): who keeps icons compares stamps.
    virtual std::uint64_t changeStamp() const = 0;
};

}  // namespace corvane
