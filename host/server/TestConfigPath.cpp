/*
 * Expands a leading "~", resolves the path and the folder in the same way and compares the two as
 * text. An error in resolving either one gives nothing.
 */
#include "host/server/TestConfigPath.h"

#include <filesystem>

namespace corvane::TestConfigPath {

namespace {

namespace fs = std::filesystem;

// The path with every link of its existing part followed and "." and ".." removed; no
// trailing separator.
std::optional<fs::path> resolved(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) return std::nullopt;
    fs::path canonical = fs::weakly_canonical(absolute, error).lexically_normal();
    if (error) return std::nullopt;
    // A trailing separator leaves an empty file name: "/a/b/" becomes "/a/b" and so compares equal
    // to the folder, while the root keeps its slash.
    if (!canonical.has_filename() && canonical.has_parent_path() && canonical != canonical.root_path())
        canonical = canonical.parent_path();
    return canonical;
}

}  // namespace

std::optional<std::string> resolveWithinRoot(std::string_view path, std::string_view homeDirectory) {
    std::string expanded(path);
    // "~bob/x" is not expanded; it counts as a relative path.
    if (path == "~" || path.starts_with("~/")) expanded = std::string(homeDirectory) + std::string(path.substr(1));
    const auto candidate = resolved(fs::path(expanded));
    const auto root = resolved(fs::path(homeDirectory) / ".corvane");
    if (!candidate || !root) return std::nullopt;
    const std::string candidateText = candidate->string();
    const std::string rootText = root->string();
    // The added "/" keeps siblings out: "/home/u/.corvane2/a" starts with "/home/u/.corvane" but
    // not with "/home/u/.corvane/".
    if (candidateText != rootText && !candidateText.starts_with(rootText + "/")) return std::nullopt;
    return candidateText;
}

}  // namespace corvane::TestConfigPath
