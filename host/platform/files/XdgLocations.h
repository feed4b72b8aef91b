#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

// Where the host keeps its files on a Linux desktop, after the XDG base directory rules: each
// folder comes from its environment variable when that holds an absolute path, else from its
// default under the home folder. Read afresh on every call.
namespace corvane::XdgLocations {

// The host's folder name under the data, config and cache folders.
inline constexpr const char* applicationFolderName = "Corvane";

// $HOME (the user database's entry when HOME is unset).
QString homeDirectory();
// $XDG_DATA_HOME or ~/.local/share; the desktop's counterpart of "Application Support".
QString dataHome();
// $XDG_CONFIG_HOME or ~/.config.
QString configHome();
// $XDG_CACHE_HOME or ~/.cache: files the host can make again.
QString cacheHome();
// $XDG_STATE_HOME or ~/.local/state: what the host keeps between runs that is no one's data
// (its log).
QString stateHome();
// The host's own data folder: <dataHome>/Corvane.
QString applicationDataDirectory();
// The host's own state folder: <stateHome>/Corvane.
QString applicationStateDirectory();
// The system's data folders, most important first: the absolute paths of $XDG_DATA_DIRS, or
// /usr/local/share and /usr/share.
QStringList dataDirectories();

}  // namespace corvane::XdgLocations
