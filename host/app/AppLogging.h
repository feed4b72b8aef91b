#pragma once

#include "host/platform/files/FileDescriptor.h"
#include "host/platform/files/FileError.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <expected>

// The log categories of the application shell. Levels: debug → qCDebug, info → qCInfo,
// error → qCCritical.
namespace corvane {

Q_DECLARE_LOGGING_CATEGORY(lcApp)

// Where the host's log goes: every enabled line to a log file of its own (private to the user,
// started anew above a size), and what a person at the terminal needs to see there as well:
// the host's warnings and errors, and Qt's own errors. With `verbose` (the user set logging
// rules for the host's categories), every line of the host's own that the rules enable is
// shown on the terminal too.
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

// Whether logging rules (QT_LOGGING_RULES's form) speak of the host's own categories.
bool rulesNameTheHost(const QString& rules);

// Log lines that hold one of the texts go to the file only: they say again what the host tells
// the terminal in its own words (the phone link's listener failing, named with the deck).
void keepFromTerminal(const QStringList& texts);

// While the host starts, the terminal's copies of log lines are held back, so that the start's
// own lines (the deck, the pairing card) come first; a line whose text was held already is held
// once. The file gets every line as it comes; with the user's own rules for the host's
// categories (`verbose`) so does the terminal.
void holdTerminal();
// Shows the held lines in the order they came, each once, leaving out those that repeat a text
// the terminal has shown already (such as the deck's error, told with the deck); from then on
// lines are shown as they come. Returns how many were shown.
int releaseTerminal(const QStringList& alreadyShown);

}  // namespace AppLog

}  // namespace corvane
