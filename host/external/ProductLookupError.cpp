/*
 * Turns each kind of failed lookup into one sentence; the outer describe hands over to whichever
 * alternative the variant holds.
 */
#include "host/external/ProductLookupError.h"

namespace corvane {

std::string LookupError::describe() const {
    // There is no default case, so compilers that check enum switches can point out a new kind
    // without a sentence.
    switch (kind) {
        case Kind::apiError: return "API error: HTTP " + std::to_string(status);
        case Kind::invalidBarcode: return "Invalid barcode format";
        case Kind::invalidResponse: return "Invalid API response";
        case Kind::invalidAPIKey: return "Invalid UPC API key. Update it via the tray menu → Manage Secrets.";
        case Kind::notFound: return "Product not found in database";
        case Kind::noProductName: return "Product found but no name available";
    }
    return {};
}

std::string ProductLookupError::describe() const {
    // std::visit needs a matching overload for every alternative of Case, or this does not
    // compile.
    struct Describe {
        std::string operator()(const LookupError& error) const { return error.describe(); }
        std::string operator()(const codec::DecodingError& error) const { return error.describe(); }
        std::string operator()(const HttpFailure& failure) const { return failure.description; }
    };
    return std::visit(Describe{}, value);
}

}  // namespace corvane
