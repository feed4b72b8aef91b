#pragma once

#include <QtCore/QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// KDE Plasma's pinned task-manager launchers, as Plasma keeps them in its applets file
// ("plasma-org.kde.plasma.desktop-appletsrc" in the configuration folder): a "launchers" key in
// the "[Configuration][General]" group of each task-manager applet, a comma-separated list of
// "applications:<id>.desktop", "file:///…/<id>.desktop" and "preferred://<kind>" entries.
namespace corvane::PlasmaLaunchers {

// The applets file of the user's Plasma desktop.
QString appletsFilePath();

// The launchers of the task-manager applets in the file's text, in order; absent when the
// text has no task manager.
std::optional<std::vector<std::string>> launchers(std::string_view appletsText);

// The desktop-entry id (without ".desktop") that an "applications:" or "file:" launcher
// names; absent for any other launcher.
std::optional<std::string> desktopId(std::string_view launcher);

// The kind a "preferred://" launcher names ("browser", "filemanager", …); absent for others.
std::optional<std::string> preferredKind(std::string_view launcher);

}  // namespace corvane::PlasmaLaunchers
