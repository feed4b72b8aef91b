#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace corvane {

// Why no icon came out.
enum class IconFailure {
    // No icon of that name or for that file.
    notFound,
    // The icon was found but could not be drawn as a PNG.
    notEncoded,
};

// Icons of the desktop as base64 of 48 × 48 PNG images (see IconEncoder).
class DesktopIcons {
public:
    virtual ~DesktopIcons() = default;

    // An icon as a desktop entry names it: an icon theme name ("user-trash-full") or an
    // absolute file path.
    virtual std::expected<std::string, IconFailure> icon(std::string_view nameOrPath) = 0;
    // The icon the desktop shows for a file or folder; a folder's when the path cannot be read.
    virtual std::expected<std::string, IconFailure> fileIcon(const QString& path) = 0;
    // Differs from an earlier stamp when what icon() answers may have changed since (icons
    // installed or removed, another theme): who keeps its answers compares stamps.
    virtual std::uint64_t changeStamp() = 0;
};

}  // namespace corvane
