#pragma once

#include <optional>
#include <string>
#include <string_view>

// Where "client.load_test_config" may take a deck from: the ".corvane" folder in the home
// folder and what lies below it. Both the path and the folder are resolved before they are
// compared (a leading "~", a relative path, symbolic links, "." and ".."), so no link or ".."
// leads out of the folder.
namespace corvane::TestConfigPath {

// The resolved path when it is the folder or lies inside it; nothing otherwise.
std::optional<std::string> resolveWithinRoot(std::string_view path, std::string_view homeDirectory);

}  // namespace corvane::TestConfigPath
