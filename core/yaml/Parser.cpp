#include "core/yaml/Parser.h"

#include "core/yaml/Composer.h"

namespace corvane::yaml {

std::expected<DocumentPtr, YamlError> parse(std::string_view text, const ParseLimits& limits) {
    return Composer(text, limits).compose();
}

}  // namespace corvane::yaml
