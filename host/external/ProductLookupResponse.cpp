/*
 * Decodes in two steps, text to JSON and then JSON to the record, and reports a failure of either
 * as the same DecodingError type.
 */
#include "host/external/ProductLookupResponse.h"

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"

namespace corvane {

std::expected<ProductLookupResponse, codec::DecodingError> decodeProductLookupResponse(std::string_view body) {
    auto json = parseJSON(body);
    if (!json) {
        return std::unexpected(
            codec::DecodingError::dataCorrupted({}, "The given data was not valid JSON: " + json.error().message));
    }
    return codec::decodeJSON<ProductLookupResponse>(*json);
}

}  // namespace corvane
