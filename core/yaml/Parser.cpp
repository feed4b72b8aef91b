#include "core/yaml/Parser.h"

#include "core/yaml/internal/Composer.h"

namespace corvane::yaml {

std::expected<DocumentPtr, YAMLError> parse(std::string_view text, const ParseLimits& limits) {
    return Composer(text, limits).compose();
}

}  // namespace corvane::yaml
