#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::GlobMatcher {

// Shell-style wildcard match of the whole name, as POSIX fnmatch with only FNM_NOESCAPE:
// "*" matches any run (also "/" and a leading "."), "?" one character, "[...]" a set or range
// ("!" negates), a backslash is an ordinary character, and matching is case-sensitive.
//
// Both texts are matched as their UTF-8 bytes under the "C" locale, whatever the process
// locale is, so a non-ASCII character counts as several characters for "?" and brackets, and
// ranges compare byte values. A name or pattern holding a NUL byte never matches (the C
// interface would silently cut it there).
bool matches(std::string_view name, std::string_view pattern);

// Exclude patterns win; with no (or an empty) include list every name not excluded passes,
// otherwise a name passes when some include pattern matches it.
bool shouldInclude(std::string_view name, const std::optional<std::vector<std::string>>& include,
                   const std::optional<std::vector<std::string>>& exclude);

}  // namespace corvane::GlobMatcher
