#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Reading YAML scalar texts as numbers, for the fields that ask for one (the words YAML reads
// as flags, null and non-finite numbers are in yaml/ScalarWords.h).
namespace corvane::codec::scalar_text {

// An integer written as [+-]digits, [+-]0x hex digits or [+-]0o octal digits, kept as sign
// and magnitude so that the whole signed and unsigned 64-bit ranges are exact.
struct Integer {
    bool negative = false;
    std::uint64_t magnitude = 0;
    bool overflow = false;  // more than 2^64-1; magnitude is then meaningless

    bool fitsInt64() const;
    bool fitsUInt64() const { return !overflow && (!negative || magnitude == 0); }
    std::int64_t asInt64() const;
    double asDouble() const;
};

// Absent when the text is not written as an integer.
std::optional<Integer> parseInteger(std::string_view text);

// A decimal fraction with an optional exponent: 1.5, .5, 2., -1e3, 2.5E-3. Whole numbers
// without a point or exponent are integers and not accepted here.
std::optional<double> parseDecimalFloat(std::string_view text);

}  // namespace corvane::codec::scalar_text
