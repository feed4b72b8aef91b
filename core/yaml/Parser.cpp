#include "core/yaml/Parser.h"

#include "core/yaml/internal/Composer.h"

#include <cstdint>
#include <limits>

namespace corvane::yaml {

std::expected<DocumentPtr, YAMLError> parse(std::string_view text, const ParseLimits& limits) {
    // Nodes keep their positions in 32 bits.
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        YAMLError error;
        error.kind = YAMLError::Kind::Memory;
        error.problem = "the text is too large to parse (4 GiB or more)";
        return std::unexpected(std::move(error));
    }
    return Composer(text, limits).compose();
}

}  // namespace corvane::yaml
