#pragma once

#include "host/platform/process/BoundedProcess.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <optional>
#include <string>

class QLoggingCategory;

// The project folder that a provider entry names, and the command-line tools that providers
// run in it.
namespace corvane::ProjectFolder {

using LogCategory = const QLoggingCategory& (*)();

// A folder as a deck entry writes it, with a leading "~" or "~/" standing for the user's home
// folder.
QString expandingTilde(const std::string& path);

// The folder's own name: its last path component.
std::string name(const QString& folder);

// The entry's `projectDir` with "~" expanded; nothing when it names none, or when nothing is
// there, which is logged as a warning: "<provider> provider: its projectDir <path> does not
// exist, so it lists nothing".
std::optional<QString> resolve(const std::optional<std::string>& projectDir, LogCategory log, const char* provider);

// Whether `tool` is on the host's search path; when it is not, a warning says so, naming the
// provider and the tool.
bool hasTool(const QString& tool, LogCategory log, const char* provider);

enum class Trim { bothEnds, endOnly };

// Runs `tool` through /usr/bin/env (found on the host's search path) in `folder`, bounded by
// `timeout`, with its standard output collected, and waits for it on the calling thread (the
// provider's worker).
ProcessRun runInFolder(const QString& tool, const QStringList& arguments, const QString& folder,
                       std::chrono::milliseconds timeout);

// Why a run that did not complete gave no output, for log lines: "it did not finish within
// 200 ms", "it ended with status 3", or why it could not start.
std::string failureOf(const ProcessRun& run, std::chrono::milliseconds timeout);

// Runs `tool` as runInFolder does and gives its standard output trimmed of white space and line breaks; nothing
// when it cannot run, fails, times out (logged as a warning) or prints something that is not
// UTF-8.
std::optional<std::string> runTool(const QString& tool, const QStringList& arguments, const QString& folder,
                                   std::chrono::milliseconds timeout, LogCategory log, Trim trim = Trim::bothEnds);

}  // namespace corvane::ProjectFolder
