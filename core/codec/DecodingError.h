#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace corvane::codec {

// One step of a coding path: a key of a mapping, or an index into a sequence.
struct CodingKey {
    std::string name;
    std::optional<std::size_t> index;

    static CodingKey key(std::string name) { return {std::move(name), std::nullopt}; }
    static CodingKey at(std::size_t index) { return {"Index " + std::to_string(index), index}; }

    bool operator==(const CodingKey&) const = default;
};

using CodingPath = std::vector<CodingKey>;

// The type a decoder expected where it found something else. Mapping and Sequence are the
// node types of the YAML layer; the others are scalar types.
enum class ExpectedType { Mapping, Sequence, String, Bool, Int, UInt64, Double };

// Plain name of an expected type ("Mapping", "Sequence", "String", "Bool", "Int", "UInt64", "Double").
const char* plainName(ExpectedType type);

// Why a record could not be decoded, from YAML or from JSON alike.
struct DecodingError {
    enum class Kind { TypeMismatch, ValueNotFound, KeyNotFound, DataCorrupted };

    Kind kind = Kind::DataCorrupted;
    // Keys from the root to the failing value; for a missing key, to the mapping lacking it.
    CodingPath codingPath;
    std::string description;
    // TypeMismatch and ValueNotFound: what was expected.
    std::optional<ExpectedType> expected;
    // KeyNotFound: the missing key.
    std::string key;

    static DecodingError typeMismatch(CodingPath path, ExpectedType expected, std::string description);
    static DecodingError valueNotFound(CodingPath path, ExpectedType expected, std::string description);
    static DecodingError keyNotFound(CodingPath path, std::string key, std::string description);
    static DecodingError dataCorrupted(CodingPath path, std::string description);
    // Decoding ran out of memory (data corrupted, so that it reads as bad input).
    static DecodingError outOfMemory(CodingPath path);

    // The path written as keys and indexes joined by ".", for logs and tests ("pages.0.id").
    std::string pathText() const;
    // "<kind> at <path>: <description>", for logs and tests.
    std::string describe() const;

    bool operator==(const DecodingError&) const = default;
};

}  // namespace corvane::codec
