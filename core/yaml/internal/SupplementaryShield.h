#pragma once

#include "core/yaml/Node.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace corvane::yaml {

// libyaml's emitter takes characters beyond U+FFFF (emoji among them) for unprintable: it
// escapes them ("\U0001F600") and forces double quotes on their text. To keep such texts
// as written, each of them is stood in for by a private-use character that no text of the
// tree contains while libyaml writes, and put back into the output afterwards.
class SupplementaryShield {
public:
    // Looks at every text of the tree under `root` (aliases are not followed; their
    // targets are part of the tree anyway).
    explicit SupplementaryShield(const Node& root);

    bool active() const { return !standIns_.empty(); }

    // `text` with its supplementary characters replaced; `buffer` holds the result when
    // anything was replaced.
    std::string_view shield(std::string_view text, std::string& buffer) const;

    // Puts the original characters back into libyaml's output.
    void restore(std::string& output) const;

private:
    std::unordered_map<char32_t, char32_t> standIns_;   // original -> stand-in
    std::unordered_map<char32_t, char32_t> originals_;  // stand-in -> original
};

}  // namespace corvane::yaml
