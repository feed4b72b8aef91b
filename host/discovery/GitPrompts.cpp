/*
 * Builds the prompt texts for reviewing branches, working directory changes, commits and stashes
 * of a Git repository. Each builder joins fixed Markdown with its arguments through `concat` and
 * returns the finished text; no Git command is run here, only suggested to the reader. Headings
 * and sentences show names as given, while `comparisonBranch` also passes them through `shellWord`
 * for use inside commands.
 */
#include "host/discovery/GitPrompts.h"

#include <algorithm>

namespace corvane::GitPrompts {

namespace {

// Accepts only ASCII characters that a shell takes literally; any other byte, including those of
// non-ASCII letters, makes `shellWord` quote the name. A character with a meaning to the shell,
// such as a space or '$', must not be added.
bool isOrdinaryNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("._/-+").find(c) != std::string_view::npos;
}

// Joins the pieces as they stand.
template <class... Pieces>
std::string concat(const Pieces&... pieces) {
    // The fold appends from left to right. Pieces must be strings, which is why `changes` converts
    // its number first.
    std::string text;
    (text.append(pieces), ...);
    return text;
}

}  // namespace

std::string shellWord(std::string_view name) {
    // The empty name is tested separately because `all_of` is true for it; it has to become '' or
    // the word would vanish from the command.
    if (!name.empty() && std::ranges::all_of(name, isOrdinaryNameCharacter)) return std::string(name);
    std::string word = "'";
    for (char c : name) {
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one is
        // added and a new quote is opened: it's becomes 'it'\''s'.
        if (c == '\'') word += "'\\''";
        else word += c;
    }
    return word + "'";
}

std::string currentBranch(std::string_view branch, std::string_view repository) {
    return concat("## Review: Current Branch `", branch, "`\n\nRepository: ", repository,
                  "\n\nPlease review the current state of branch `", branch,
                  "`:\n\n1. Run `git log --oneline -10` to see recent commits\n2. Run `git status` to check for "
                  "uncommitted changes\n3. Run `git diff --stat` to see what files have changed\n\nProvide a summary "
                  "of:\n- What this branch is working on (based on recent commits)\n- Any uncommitted work that needs "
                  "attention\n- Whether the branch is clean and ready for a PR");
}

// The order of the names decides what Git lists: "current..branch" gives the commits only `branch`
// has, and the second command swaps them. The three dots in the diff compare `branch` with the
// common ancestor, leaving out changes made only on `current`.
std::string comparisonBranch(std::string_view branch, std::string_view current) {
    const std::string branchWord = shellWord(branch);
    const std::string currentWord = shellWord(current);
    return concat("## Compare: `", branch, "` vs `", current, "`\n\nPlease compare branch `", branch,
                  "` against the current branch `", current, "`:\n\n1. Run `git log --oneline ", currentWord, "..",
                  branchWord, "` to see commits unique to `", branch, "`\n2. Run `git log --oneline ", branchWord, "..",
                  currentWord, "` to see commits unique to `", current, "`\n3. Run `git diff --stat ", currentWord,
                  "...", branchWord, "` to see file differences\n\nProvide a summary of:\n- What `", branch,
                  "` contains that `", current,
                  "` doesn't\n- Whether merging would be straightforward or has conflicts\n- Any notable divergence "
                  "between the branches");
}

// `total` is not counted from `statusOutput`, so the caller has to keep the two in step.
std::string changes(std::string_view statusOutput, long total) {
    return concat("## Working Directory Changes (", std::to_string(total),
                  " files)\n\nCurrent `git status --porcelain` output:\n```\n", statusOutput,
                  "\n```\n\nPlease analyze these changes:\n\n1. Categorize the changes (new features, bug fixes, "
                  "refactoring, etc.)\n2. Identify any files that might need attention (large diffs, sensitive "
                  "files)\n3. Suggest logical commit groupings if there are multiple unrelated changes\n4. Run `git "
                  "diff` on specific files if you need more detail");
}

// The status output is inserted unfiltered, and the prompt explains how to spot staged lines. The
// first column must therefore arrive intact: "M  a.cpp" is staged, " M a.cpp" is not, and trimming
// the leading space would blur the two.
std::string stagedChanges(std::string_view statusOutput) {
    return concat("## Staged Changes \u2014 Ready to Commit\n\nCurrent `git status --porcelain` output:\n```\n",
                  statusOutput,
                  "\n```\n\nPlease review the staged changes (lines where the first column is not ' ' or "
                  "'?'):\n\n1. Run `git diff --cached` to see exactly what will be committed\n2. Verify the staged "
                  "changes form a coherent, logical commit\n3. Suggest an appropriate commit message following "
                  "conventional commit style\n4. Flag any files that probably shouldn't be committed (secrets, "
                  "generated files, etc.)");
}

// `hash` is used unchanged in the heading and in both commands, so an abbreviated hash serves as
// well as a full one if Git can resolve it.
std::string commit(std::string_view hash, std::string_view subject, std::string_view author) {
    return concat("## Review Commit `", hash, "`: ", subject, "\n\nAuthor: ", author,
                  "\n\nPlease review this commit:\n\n1. Run `git show ", hash,
                  "` to see the full diff\n2. Run `git show ", hash,
                  " --stat` for a file summary\n\nProvide a review covering:\n- What the commit does and whether the "
                  "message accurately describes it\n- Code quality observations (potential bugs, style issues, missing "
                  "error handling)\n- Whether the change is complete or appears to be part of a larger series");
}

// `reference` has to be a name that `git stash show` accepts, such as stash@{0}. These names are
// positions, so dropping or adding a stash later can make the same prompt point to another entry.
std::string stash(std::string_view reference, std::string_view message) {
    return concat("## Stash: ", reference, " \u2014 ", message,
                  "\n\nPlease inspect this stash:\n\n1. Run `git stash show ", reference,
                  "` for a summary of changes\n2. Run `git stash show -p ", reference,
                  "` for the full diff\n\nProvide a summary of:\n- What the stashed changes contain\n- Whether the "
                  "stash is still relevant to the current branch\n- Recommendation: apply, drop, or keep for later");
}

}  // namespace corvane::GitPrompts
