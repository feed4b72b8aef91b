#pragma once

#include "core/yaml/Node.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace corvane::yaml {

// A failure of the YAML layer. The kinds follow the stages of reading and writing YAML;
// the deck loader turns each into one sentence for the user.
struct YAMLError {
    enum class Kind {
        Reader,    // the bytes could not be read (bad UTF-8, control characters)
        Scanner,   // a token could not be read
        Parser,    // the token stream has no valid structure
        Composer,  // the node tree could not be built (second document, unknown alias, limits)
        Writer,
        Emitter,
        Representer,    // a value has no YAML form
        Decoding,       // the text is not in a decodable encoding
        DuplicateKeys,  // a mapping holds one key more than once
        Unspecified,
        Memory,
    };

    Kind kind = Kind::Unspecified;
    std::string problem;
    // Where the problem is (1-based line and column). Set for scanner, parser and composer errors.
    std::optional<Mark> problemMark;
    // Byte offset of a reader error, when libyaml reports one.
    std::optional<std::size_t> offset;
    // Decoding errors: the name of the encoding that failed.
    std::string encoding;
    // Duplicate keys: the texts of the repeated keys that are scalars, and how many distinct
    // keys were repeated (scalars or not).
    std::vector<std::string> duplicateScalarKeys;
    std::size_t duplicateCount = 0;

    // A one-line English description, for logs and tests.
    std::string describe() const;
};

}  // namespace corvane::yaml
