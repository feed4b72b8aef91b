#pragma once

#include "host/external/ProductLookupError.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class HttpClient;
class SecretResolver;

// Finds the product name of a scanned barcode with a UPC lookup web service: the keyed
// endpoint when the user stored the "upcitemdb-api-key" secret, the trial endpoint otherwise.
// Nothing is retried or cached here; the caller caches what it finds. Several lookups may run
// at once.
class ProductLookupService {
public:
    static constexpr std::string_view apiBase = "https://api.upcitemdb.com";
    static constexpr std::string_view trialPath = "/prod/trial/lookup";
    static constexpr std::string_view authenticatedPath = "/prod/v1/lookup";
    static constexpr std::string_view apiKeyPlaceholder = "$secret{upcitemdb-api-key}";
    // Bounds a whole lookup, from sending to the last byte of the reply.
    static constexpr std::chrono::seconds timeout{5};

    // Requests go through the host's shared HTTP client. `serviceBase` (scheme, host and port)
    // stays the service's own address; tests name a local server.
    ProductLookupService(const SecretResolver& secrets, HttpClient& http, std::string_view serviceBase = apiBase)
        : secrets_(secrets), http_(http), serviceBase_(serviceBase) {}

    // The product name for the barcode (normalised first when it can be), or why there is none.
    QCoro::Task<std::expected<std::string, ProductLookupError>> lookupProduct(std::string barcode);

    // The title with surrounding white space removed and every run of white space, line
    // breaks and control or format characters inside turned into one space; nothing when
    // nothing is left.
    static std::optional<std::string> sanitizedProductName(std::string_view title);

private:
    std::expected<std::string, ProductLookupError> productNameFrom(int status, const std::string& body,
                                                                   const std::string& barcode) const;

    const SecretResolver& secrets_;
    HttpClient& http_;
    std::string serviceBase_;
};

}  // namespace corvane
