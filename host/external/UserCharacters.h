#pragma once

#include <cstddef>
#include <string>

namespace corvane {

// Texts counted and cut as people read them: in user-perceived characters (grapheme
// clusters), not in bytes or code points.
struct UserCharacters {
    static std::size_t count(const std::string& text);
    // The text's first `limit` characters; the whole text when it has no more.
    static std::string prefix(const std::string& text, std::size_t limit);
};

}  // namespace corvane
