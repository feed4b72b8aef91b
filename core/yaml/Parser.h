#pragma once

#include "core/yaml/Document.h"
#include "core/yaml/YAMLError.h"

#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace corvane::yaml {

struct ParseLimits {
    // Deepest nesting of mappings and sequences accepted.
    std::size_t maxDepth = 256;
    // Most nodes a walk of the tree may visit with every alias followed ("billion laughs").
    std::size_t maxExpandedNodes = 4'000'000;
    // Most bytes of text that aliases may repeat, all aliases together (an alias repeats the
    // text under the node it names, aliases inside that followed): this many times the
    // length of the input, …
    std::size_t repeatedTextPerInputByte = 16;
    // … but at least this many bytes, …
    std::size_t minRepeatedText = 64 * 1024;
    // … and never more than this many.
    std::size_t maxRepeatedText = 64 * 1024 * 1024;
};

// Parses one YAML document from UTF-8 text into a node tree with positions.
// A second document, a key repeated in one mapping, an unknown alias, nesting deeper than
// the limit and alias expansion beyond the limits (in nodes or in repeated text) are refused. Merge keys are expanded.
// An empty stream gives an empty plain scalar root. Texts of 4 GiB or more are refused.
std::expected<DocumentPtr, YAMLError> parse(std::string_view text, const ParseLimits& limits = {});

// Parses as above, into a document that keeps `text`: scalars written as they read (without
// escapes, folding or indentation to take out) point into it instead of being copied.
std::expected<DocumentPtr, YAMLError> parse(std::shared_ptr<const std::string> text, const ParseLimits& limits = {});

}  // namespace corvane::yaml
