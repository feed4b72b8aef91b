#pragma once

#include "host/platform/files/FileDescriptor.h"
#include "host/platform/files/FileError.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QString>

#include <expected>

// The log categories of the application shell. Levels: debug → qCDebug, info → qCInfo,
// error → qCCritical.
namespace corvane {

Q_DECLARE_LOGGING_CATEGORY(lcApp)

// Where the host's log goes: every enabled line to a log file of its own (private to the user,
// started anew above a size), and what a person at the terminal needs to see there as well:
// the host's warnings and errors, and Qt's own errors. With `verbose` (the user set logging
// rules), every line the rules enable is shown on the terminal too.
namespace AppLog {

// "$XDG_STATE_HOME/Corvane/corvane-host.log" (~/.local/state/Corvane/corvane-host.log).
QString defaultPath();

// Opens the log file to append, creating it and its folder when missing, both private; a file
// above the rotation size is kept as "<path>.1" first. The file is the host's own: a symbolic
// link there is refused (logged), never written through.
std::expected<FileDescriptor, FileError> openFile(const QString& path);

// Opens the file (openFile) and installs the message handler; false when the file cannot be
// opened, in which case every line goes to the terminal as before.
bool install(const QString& path, bool verbose);

}  // namespace AppLog

}  // namespace corvane
