/*
 * Checks that a text's length fits the 32-bit positions of nodes, then has a Composer build the
 * document; a longer text gives an error before a Composer is made.
 */
#include "core/yaml/Parser.h"

#include "core/yaml/internal/Composer.h"

#include <cstdint>
#include <limits>

namespace corvane::yaml {

namespace {

// Nodes keep their positions in 32 bits.
bool fitsPositions(std::string_view text) { return text.size() <= std::numeric_limits<std::uint32_t>::max(); }

YAMLError tooLarge() {
    YAMLError error;
    error.kind = YAMLError::Kind::Memory;
    error.problem = "the text is too large to parse (4 GiB or more)";
    return error;
}

}  // namespace

std::expected<DocumentPtr, YAMLError> parse(std::string_view text, const ParseLimits& limits) {
    if (!fitsPositions(text)) return std::unexpected(tooLarge());
    return Composer(text, limits).compose();
}

std::expected<DocumentPtr, YAMLError> parse(std::shared_ptr<const std::string> text, const ParseLimits& limits) {
    // The text is dereferenced here, so the pointer must not be null, and this check must precede
    // the move below.
    if (!fitsPositions(*text)) return std::unexpected(tooLarge());
    return Composer(std::move(text), limits).compose();
}

}  // namespace corvane::yaml
