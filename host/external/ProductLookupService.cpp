/*
 * Asks a web service for a barcode's product name and reduces the answer to a clean title or a
 * typed error. lookupProduct prepares the code, picks the endpoint by whether a key resolves, and
 * awaits a single request; productNameFrom then judges the status before it reads the body. Titles
 * pass through sanitizedProductName, which ProductCacheService also applies to stored names. A
 * lookup keeps its state in its own locals and changes no member, which lets several overlap.
 */
#include "host/external/ProductLookupService.h"

#include "host/external/BarcodeNormalizer.h"
#include "host/external/ProductLookupResponse.h"
#include "host/external/SecretResolver.h"
#include "host/platform/http/HttpClient.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <QtCore/QLoggingCategory>
#include <QtCore/QUrl>

#include <cstdint>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcProductLookupService, "corvane.ProductLookup")

std::unexpected<ProductLookupError> failure(ProductLookupError::Case error) {
    return std::unexpected(ProductLookupError{std::move(error)});
}

std::unexpected<ProductLookupError> failure(LookupError::Kind kind) { return failure(LookupError::of(kind)); }

// Line breaks, control and format characters count as white space in product titles.
bool isBlank(UChar32 c) {
    const auto category = static_cast<UCharCategory>(u_charType(c));
    return u_isUWhiteSpace(c) || category == U_CONTROL_CHAR || category == U_FORMAT_CHAR || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

}  // namespace

// A blank only sets pendingSpace, and the space is written when the next visible character comes,
// so leading and trailing blanks vanish: "  Oat\n\n Milk " gives "Oat Milk". Format characters
// count too, so a soft hyphen within a word becomes a space.
std::optional<std::string> ProductLookupService::sanitizedProductName(std::string_view title) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(title.data());
    const auto length = static_cast<std::int64_t>(title.size());
    std::string result;
    bool pendingSpace = false;
    for (std::int64_t i = 0; i < length;) {
        const std::int64_t start = i;
        UChar32 c = 0;
        // Advances i past one code point and sets c negative for ill-formed UTF-8; those bytes are
        // copied unchanged, not treated as blank.
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && isBlank(c)) {
            pendingSpace = !result.empty();
            continue;
        }
        if (pendingSpace) result += ' ';
        pendingSpace = false;
        result.append(title.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    if (result.empty()) return std::nullopt;
    return result;
}

QCoro::Task<std::expected<std::string, ProductLookupError>> ProductLookupService::lookupProduct(std::string barcode) {
    std::string upc = barcode;
    if (auto normalized = BarcodeNormalizer::normalize(barcode)) {
        if (*normalized != barcode)
            qCInfo(lcProductLookupService, "Normalized barcode %s → %s", barcode.c_str(), normalized->c_str());
        upc = std::move(*normalized);
    } else {
        // This is not fatal: upc still holds the text as scanned, and the service gets to judge
        // it.
        qCCritical(lcProductLookupService, "Barcode normalization failed: %s", normalized.error().describe().c_str());
    }

    std::optional<std::string> apiKey;
    if (auto resolved = secrets_.resolve(apiKeyPlaceholder)) {
        apiKey = std::move(*resolved);
        qCDebug(lcProductLookupService, "Using authenticated endpoint");
    } else {
        qCDebug(lcProductLookupService, "Using trial endpoint (no API key configured)");
    }

    // The same apiKey decides the path here and the user_key header below, so the two must stay in
    // step.
    QUrl url(QString::fromStdString(serviceBase_) + QLatin1String(apiKey ? authenticatedPath : trialPath));
    // Percent-encoding keeps the scanned text inside the one parameter: "12&34" is sent as
    // upc=12%2634.
    url.setQuery("upc=" + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(upc))));
    if (!url.isValid()) co_return failure(LookupError::Kind::invalidBarcode);

    HttpRequest request;
    request.url = url;
    request.timeout = timeout;
    request.headers.emplace_back("User-Agent", "Corvane/1.0");
    if (apiKey) request.headers.emplace_back("user_key", QByteArray::fromStdString(*apiKey));
    const HttpResult answer = co_await http_.send(std::move(request));
    if (!answer) {
        qCCritical(lcProductLookupService, "API request failed: %s", answer.error().description.c_str());
        co_return failure(answer.error());
    }
    // Passes the scanned text, not the normalized one; it serves only the log lines there.
    co_return productNameFrom(answer->status, answer->body.toStdString(), barcode);
}

std::expected<std::string, ProductLookupError> ProductLookupService::productNameFrom(int status,
                                                                                     const std::string& body,
                                                                                     const std::string& barcode) const {
    // Only 200 goes on to the body. Statuses without a case of their own, 204 as much as 503,
    // become apiError with the number.
    switch (status) {
        case 200: break;
        case 0: return failure(LookupError::Kind::invalidResponse);
        case 400:
            qCCritical(lcProductLookupService, "Invalid barcode format: %s - API returned 400", barcode.c_str());
            return failure(LookupError::Kind::invalidBarcode);
        case 401:
        case 403:
            qCCritical(lcProductLookupService,
                       "API key rejected (HTTP %ld). Update via the tray menu → Manage Secrets.",
                       static_cast<long>(status));
            return failure(LookupError::Kind::invalidAPIKey);
        case 404:
            qCCritical(lcProductLookupService, "Product not found: %s", barcode.c_str());
            return failure(LookupError::Kind::notFound);
        default:
            qCCritical(lcProductLookupService, "API returned status %ld", static_cast<long>(status));
            return failure(LookupError::apiError(status));
    }

    auto reply = decodeProductLookupResponse(body);
    if (!reply) {
        qCCritical(lcProductLookupService, "API request failed: %s", reply.error().describe().c_str());
        return failure(std::move(reply.error()));
    }

    // The checks run left to right, so front() is never called on an absent or empty list.
    const bool hasFirstTitle = reply->items && !reply->items->empty() && reply->items->front().title;
    if (reply->code == "OK" && hasFirstTitle) {
        if (auto name = sanitizedProductName(*reply->items->front().title)) {
            qCInfo(lcProductLookupService, "Found product: %s for barcode %s", name->c_str(), barcode.c_str());
            return *name;
        }
        qCCritical(lcProductLookupService, "Product title empty after sanitizing for barcode %s", barcode.c_str());
        return failure(LookupError::Kind::noProductName);
    }
    // A code the service rejects this way is reported as not found, unlike HTTP 400, which gives
    // invalidBarcode.
    if (reply->code == "INVALID_UPC") {
        qCCritical(lcProductLookupService, "Invalid UPC: %s", barcode.c_str());
        return failure(LookupError::Kind::notFound);
    }
    // Left over are OK replies without a first title and replies with any other code.
    qCCritical(lcProductLookupService, "Product not found: %s", barcode.c_str());
    return failure(LookupError::Kind::noProductName);
}

}  // namespace corvane
