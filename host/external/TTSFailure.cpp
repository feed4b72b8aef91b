/*
 * Gives the text of whichever error is held, passing on its own wording unchanged, so no prefix
 * tells the three sources apart.
 */
#include "host/external/TTSFailure.h"

namespace corvane {

std::string TTSFailure::describe() const {
    struct Describe {
        std::string operator()(const TTSError& error) const { return error.describe(); }
        std::string operator()(const HttpTransportError& error) const { return error.description; }
        std::string operator()(const JSONError& error) const { return error.message; }
    };
    return std::visit(Describe{}, cause);
}

}  // namespace corvane
