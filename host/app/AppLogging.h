#pragma once

#include <QtCore/QLoggingCategory>
#include <QtCore/QString>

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

// Opens the file (creating its folder) and installs the message handler; false when the file
// cannot be opened, in which case every line goes to the terminal as before.
bool install(const QString& path, bool verbose);

}  // namespace AppLog

}  // namespace corvane
