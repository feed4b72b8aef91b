#pragma once

#include <string>
#include <string_view>

// The prompts of the git provider's items: what a coding agent should run and summarise.
namespace corvane::GitPrompts {

std::string currentBranch(std::string_view branch, std::string_view repository);
std::string comparisonBranch(std::string_view branch, std::string_view currentBranch);
std::string changes(std::string_view statusOutput, long total);
std::string stagedChanges(std::string_view statusOutput);
std::string commit(std::string_view hash, std::string_view subject, std::string_view author);
std::string stash(std::string_view reference, std::string_view message);

// A branch name as a word of a shell command line: as it is when it holds only ASCII letters,
// digits and "._/-+", else in single quotes, so that no name can add to the command.
std::string shellWord(std::string_view name);

}  // namespace corvane::GitPrompts
