/*
 * Makes decoding errors and writes them out as text. One factory per kind fills the fields that
 * kind uses and leaves the others at their defaults, which matters because equality compares every
 * field. pathText() joins the steps of the path, and describe() puts the kind, that path and the
 * description on one line.
 */
#include "core/codec/DecodingError.h"

namespace corvane::codec {

const char* plainName(ExpectedType type) {
    switch (type) {
        case ExpectedType::Mapping: return "Mapping";
        case ExpectedType::Sequence: return "Sequence";
        case ExpectedType::String: return "String";
        case ExpectedType::Bool: return "Bool";
        case ExpectedType::Int: return "Int";
        case ExpectedType::UInt64: return "UInt64";
        case ExpectedType::Double: return "Double";
    }
    // Reached only by a value that is none of the enumerators, since the switch returns for each
    // of them.
    return "Value";
}

DecodingError DecodingError::typeMismatch(CodingPath path, ExpectedType expected, std::string description) {
    DecodingError error;
    error.kind = Kind::TypeMismatch;
    error.codingPath = std::move(path);
    error.expected = expected;
    error.description = std::move(description);
    return error;
}

DecodingError DecodingError::valueNotFound(CodingPath path, ExpectedType expected, std::string description) {
    DecodingError error;
    error.kind = Kind::ValueNotFound;
    error.codingPath = std::move(path);
    error.expected = expected;
    error.description = std::move(description);
    return error;
}

DecodingError DecodingError::keyNotFound(CodingPath path, std::string key, std::string description) {
    DecodingError error;
    error.kind = Kind::KeyNotFound;
    error.codingPath = std::move(path);
    error.key = std::move(key);
    error.description = std::move(description);
    return error;
}

// Neither expected nor key is set here, so a reader of the error has only the path and the
// description to go by.
DecodingError DecodingError::dataCorrupted(CodingPath path, std::string description) {
    DecodingError error;
    error.kind = Kind::DataCorrupted;
    error.codingPath = std::move(path);
    error.description = std::move(description);
    return error;
}

// Shares its kind with malformed input, so only the description tells the two apart.
DecodingError DecodingError::outOfMemory(CodingPath path) {
    return dataCorrupted(std::move(path), "The data needs more memory than is available to decode it.");
}

std::string DecodingError::pathText() const {
    std::string text;
    for (const CodingKey& step : codingPath) {
        if (!text.empty()) text += '.';
        // The name of an index step reads "Index 0", so the bare number is written instead.
        text += step.index ? std::to_string(*step.index) : step.name;
    }
    return text;
}

std::string DecodingError::describe() const {
    // Holds the name for DataCorrupted from the start, which is why that case below only breaks.
    const char* kindName = "data corrupted";
    switch (kind) {
        case Kind::TypeMismatch: kindName = "type mismatch"; break;
        case Kind::ValueNotFound: kindName = "value not found"; break;
        case Kind::KeyNotFound: kindName = "key not found"; break;
        case Kind::DataCorrupted: break;
    }
    std::string text = kindName;
    text += " at ";
    // An empty path means the root value itself failed, and would otherwise leave a gap before the
    // colon.
    text += codingPath.empty() ? "<root>" : pathText();
    text += ": ";
    text += description;
    return text;
}

}  // namespace corvane::codec
