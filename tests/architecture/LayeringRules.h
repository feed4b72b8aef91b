#pragma once

// The layering of the source tree, checked from the sources themselves (no build of the code
// is needed): which folder may include which, and whether each module's CMake target links
// exactly the modules and libraries its files include. docs/ARCHITECTURE.md states the rules.

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::architecture {

// One include that breaks a rule, or one link of a module that does not match its includes.
struct Violation {
    std::string file;  // relative to the root, or the module's folder for link findings
    int line = 0;      // 0 for findings that are not about one line
    std::string message;

    bool operator==(const Violation&) const = default;
};

// The core folders in the order in which they may use each other: each may use the ones
// before it.
const std::vector<std::string>& coreLayers();

// Every violation in the tree under `root`: the include rules for every file under core/ and
// host/, header cycles, and, when `moduleTable` names a file, the links of the modules listed
// there (see the module table written by cmake/CorvaneModule.cmake).
std::vector<Violation> check(const std::filesystem::path& root, const std::filesystem::path& moduleTable = {});

}  // namespace corvane::architecture
