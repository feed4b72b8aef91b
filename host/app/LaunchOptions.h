#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <expected>

namespace corvane {

// The host's command line: "--config PATH" (the deck file to use), "--test-mode", "--help"
// (or "-h") and "--version", among Qt's own options ("-platform", "-display", …), which the
// application object takes out of the list.
namespace LaunchOptions {

enum class Request {
    run,
    showHelp,
    showVersion,
};

// What the arguments ask for (the program's name first). "--help" and "--version" win over
// anything else on the line; otherwise an argument the host does not know, or "--config"
// without a path, is refused with a sentence naming it. "--config" takes the next argument as
// its path whatever it looks like.
std::expected<Request, QString> parse(const QStringList& arguments);

// The arguments without Qt's own options (and their values), as the application object will
// leave them: read before it is made, so that a refused line starts nothing, not even Qt (which
// would complain about the session first). "--config" keeps its path, whatever it looks like.
QStringList withoutToolkitOptions(const QStringList& arguments);

// The text "--help" prints, for the program started under that name.
QString usage(const QString& program);
// The line "--version" prints.
QString versionLine();

}  // namespace LaunchOptions

}  // namespace corvane
