#pragma once

#include "host/platform/icons/DesktopIcons.h"
#include "host/platform/icons/IconTheme.h"

namespace corvane {

// Icons from the desktop's icon theme or from files, drawn at 48 × 48. A file's icon comes
// from its content type, as the file manager shows it. Main thread only.
class ThemeDesktopIcons final : public DesktopIcons {
public:
    explicit ThemeDesktopIcons(IconTheme theme) : theme_(std::move(theme)) {}

    std::expected<std::string, IconFailure> icon(std::string_view nameOrPath) override;
    std::expected<std::string, IconFailure> fileIcon(const QString& path) override;
    std::uint64_t changeStamp() override { return theme_.changeStamp(); }

private:
    std::expected<std::string, IconFailure> encodeFile(const QString& path);

    IconTheme theme_;
};

}  // namespace corvane
