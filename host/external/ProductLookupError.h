#pragma once

#include "core/codec/DecodingError.h"
#include "host/platform/http/HttpClient.h"

#include <string>
#include <variant>

namespace corvane {

// Why the UPC lookup service named no product.
struct LookupError {
    enum class Kind { apiError, invalidBarcode, invalidResponse, invalidAPIKey, notFound, noProductName };

    Kind kind = Kind::apiError;
    // apiError: the HTTP status.
    int status = 0;

    static LookupError apiError(int status) { return {Kind::apiError, status}; }
    static LookupError of(Kind kind) { return {kind, 0}; }

    std::string describe() const;

    bool operator==(const LookupError&) const = default;
};

// A failed product lookup: the service's own error, a reply that did not decode, or a
// request that got no reply.
struct ProductLookupError {
    using Case = std::variant<LookupError, codec::DecodingError, HttpFailure>;

    Case value;

    template <class C>
    const C* as() const {
        return std::get_if<C>(&value);
    }

    // The sentence shown to the user.
    std::string describe() const;
};

}  // namespace corvane
