#pragma once

#include "host/platform/icons/ApplicationIcons.h"

#include <QtCore/QStringList>

#include <optional>

namespace corvane {

// Application icons on a Linux desktop. The desktop entry "<id>.desktop" is looked up in the
// "applications" folder of each XDG data folder, the user's first; its "Icon" key names an
// image file or an icon name. A name is looked up in the hicolor icon theme, where every
// application installs its icon (the size nearest at or above the one asked for, else a
// vector image, else the largest smaller one), and then in the "pixmaps" folders.
class XdgApplicationIcons final : public ApplicationIcons {
public:
    // The data folders of the moment: $XDG_DATA_HOME, then $XDG_DATA_DIRS; icons also in ~/.icons.
    XdgApplicationIcons();
    // Only these data folders, in this order.
    explicit XdgApplicationIcons(QStringList dataFolders);

    // An id that is not a plain file name (empty, ".", "..", holding "/") names nothing.
    std::optional<QImage> applicationIcon(const std::string& desktopId, int size) const override;

private:
    QStringList dataFolders() const;
    QStringList iconThemeFolders() const;
    std::optional<QString> iconNameOf(const QString& desktopId) const;
    std::optional<QString> iconFile(const QString& iconName, int size) const;

    std::optional<QStringList> fixedDataFolders_;
};

}  // namespace corvane
