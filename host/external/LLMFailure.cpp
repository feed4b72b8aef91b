/*
 * Describes a failed request by handing the text over from whichever cause the variant holds; an
 * LLMError words itself, the others supply a stored string.
 */
#include "host/external/LLMFailure.h"

namespace corvane {

std::string LLMFailure::describe() const {
    struct Describe {
        std::string operator()(const LLMError& error) const { return error.describe(); }
        std::string operator()(const HttpTransportError& error) const { return error.description; }
        std::string operator()(const JSONError& error) const { return error.message; }
    };
    return std::visit(Describe{}, cause);
}

}  // namespace corvane
