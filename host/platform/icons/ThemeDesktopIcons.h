#pragma once

#include "host/platform/icons/DesktopIcons.h"
#include "host/platform/icons/IconCache.h"
#include "host/platform/icons/IconTheme.h"

#include <optional>

namespace corvane {

// Icons from the desktop's icon theme or from files, drawn at 48 × 48. A file's icon comes
// from its content type, as the file manager shows it. With a cache, an image file drawn
// before is not drawn again while it is unchanged. Main thread only.
class ThemeDesktopIcons final : public DesktopIcons {
public:
    explicit ThemeDesktopIcons(IconTheme theme, std::optional<IconCache> cache = std::nullopt)
        : theme_(std::move(theme)), cache_(std::move(cache)) {}

    std::expected<std::string, IconFailure> icon(std::string_view nameOrPath) override;
    std::expected<std::string, IconFailure> fileIcon(const QString& path) override;
    std::uint64_t changeStamp() override { return theme_.changeStamp(); }

private:
    std::expected<std::string, IconFailure> encodeFile(const QString& path);

    IconTheme theme_;
    std::optional<IconCache> cache_;
};

}  // namespace corvane
