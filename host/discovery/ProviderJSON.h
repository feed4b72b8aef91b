#pragma once

// Decoding the JSON that discovery providers read from files and tools. Include it only
// from sources: it brings in the record coding templates.

#include "core/codec/Coding.h"
#include "core/codec/DecodingError.h"
#include "core/codec/JSONText.h"

#include <expected>
#include <string>
#include <string_view>

namespace corvane::ProviderJSON {

// Reads `text` as one JSON document and decodes it as `Document` (a record, or a list or map
// of them). Text that is not JSON fails as corrupted data.
template <class Document>
std::expected<Document, codec::DecodingError> decode(std::string_view text) {
    auto value = parseJSON(text);
    if (!value) {
        return std::unexpected(
            codec::DecodingError::dataCorrupted({}, "The given data was not valid JSON: " + value.error().message +
                                                        " at byte " + std::to_string(value.error().offset)));
    }
    return codec::decodeJSON<Document>(*value);
}

}  // namespace corvane::ProviderJSON
