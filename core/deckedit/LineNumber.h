#pragma once

#include <string>

namespace corvane {

// A line index of the deck text as the user reads it in a message: counted from 1.
inline std::string lineNumber(int line) { return std::to_string(line + 1); }

}  // namespace corvane
