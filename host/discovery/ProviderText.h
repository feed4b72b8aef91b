#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Small text steps that the discovery providers share when they read files and the output of
// command-line tools.
namespace corvane::ProviderText {

// Without white space and line breaks (Unicode's White_Space) at either end.
std::string_view trimmed(std::string_view text);
// Without white space and line breaks at the end.
std::string_view trimmedEnd(std::string_view text);

// The lines of `text` split at line feeds, empty lines left out.
std::vector<std::string_view> nonEmptyLines(std::string_view text);

// `text` split at `separator` into at most `maxParts` parts (the last one holds the rest);
// empty parts are kept.
std::vector<std::string_view> split(std::string_view text, char separator,
                                    std::size_t maxParts = static_cast<std::size_t>(-1));

// The parts joined with `separator` between each two.
std::string joined(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace corvane::ProviderText
