/*
 * Builds the errors of a decoding run from the path its Step guards have opened so far. Each
 * raiser that names a kind of error copies that path with path() and passes the finished error to
 * fail(), which throws it. The throw leaves the nested decoders at once, and decodeYAML or
 * decodeJSON catches it and returns the error as an unexpected value.
 */
#include "core/codec/DecodeContext.h"

namespace corvane::codec {

CodingPath DecodeContext::path() const {
    CodingPath path;
    path.reserve(path_.size());
    for (const Entry& entry : path_) {
        path.push_back(entry.isIndex ? CodingKey::at(entry.index) : CodingKey::key(std::string(entry.key)));
    }
    return path;
}

void DecodeContext::typeMismatch(ExpectedType expected, std::string_view found) const {
    std::string description = "Expected to decode ";
    description += plainName(expected);
    description += " but found ";
    description += found;
    description += " instead.";
    fail(DecodingError::typeMismatch(path(), expected, std::move(description)));
}

void DecodeContext::valueNotFound(ExpectedType expected) const {
    std::string description = "Expected ";
    description += plainName(expected);
    description += " value but found null instead.";
    fail(DecodingError::valueNotFound(path(), expected, std::move(description)));
}

void DecodeContext::keyNotFound(std::string_view key) const {
    std::string description = "No value associated with key '";
    description += key;
    description += "'.";
    fail(DecodingError::keyNotFound(path(), std::string(key), std::move(description)));
}

void DecodeContext::dataCorrupted(std::string description) const {
    fail(DecodingError::dataCorrupted(path(), std::move(description)));
}

// Unwinding runs the destructors of the open Step guards, which empty the path, so the error must
// already hold its own copy.
void DecodeContext::fail(DecodingError error) const { throw DecodeFailure{std::move(error)}; }

}  // namespace corvane::codec
