#pragma once

#include "core/model/TerminalContext.h"

#include <optional>
#include <string>
#include <string_view>

// What a terminal window's title tells: its working folder, the program running in it and the
// git branch of that folder. Titles separate their parts with " - " (or " — ", an em dash).
namespace corvane::TerminalContextReader {

// The title, the folder it names, that folder's branch and the running program.
TerminalContext buildTerminalContext(const std::optional<std::string>& title);

// "user@host: ~/src/app" gives "~/src/app" expanded; a title that starts with a path gives the
// part before the first separator; anything else gives none.
std::optional<std::string> parseWorkingDirectoryFromTitle(const std::optional<std::string>& title);

// The last part of a title split at its separators (the one before it when the last is a
// window size such as 80×24), else the text in the first parentheses.
std::optional<std::string> parseRunningProcess(const std::optional<std::string>& title);

// "~" and "~user" at the start of a path become home folders.
std::string expandTilde(const std::string& path);

// The branch checked out in the repository that holds `folder`: the nearest folder, walking
// up, whose ".git" (a folder, or a file that points to one, as in worktrees and submodules)
// leads to a HEAD. A detached HEAD gives its short commit id. The root folder is not searched.
std::optional<std::string> getGitBranch(const std::string& folder);

}  // namespace corvane::TerminalContextReader
