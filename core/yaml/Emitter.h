#pragma once

#include "core/yaml/Document.h"
#include "core/yaml/YAMLError.h"

#include <expected>
#include <string>
#include <string_view>

namespace corvane::yaml {

struct EmitOptions {
    // Write mapping keys in ascending code-point order instead of their order in the tree.
    bool sortKeys = false;
    int indent = 2;
    // Parse what was written and compare it with the tree; a mismatch is an emitter error.
    bool verify = true;
};

// Serialises a node tree as one YAML document: no line-width limit, Unicode written as is,
// "\n" line breaks, literal style for texts with line breaks. A scalar of style Any is a
// text, quoted whenever it would read back as another type or as null ("true", "123", "~",
// "", "yes", ...); a scalar of style Plain is written plain, as numbers, flags and null are.
std::expected<std::string, YAMLError> emit(const Node& root, const EmitOptions& options = {});

// True when a plain scalar with this text would be read by YAML as null, a boolean, a
// number or a timestamp instead of a text (YAML 1.1 and 1.2 rules together).
bool plainScalarNeedsQuotes(std::string_view text);

}  // namespace corvane::yaml
