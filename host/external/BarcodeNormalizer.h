#pragma once

#include <expected>
#include <string>
#include <string_view>

// Turns the text of a scanned barcode into a 12-digit UPC-A or a 13-digit EAN-13 code for the
// product lookup. Check digits are neither verified nor computed.
namespace corvane::BarcodeNormalizer {

struct NormalizationError {
    enum class Kind { invalidLength, invalidFormat };

    Kind kind = Kind::invalidLength;
    // invalidLength: the number of numeric characters found.
    int count = 0;
    // invalidFormat: what is wrong.
    std::string message;

    static NormalizationError invalidLength(int count) { return {Kind::invalidLength, count, {}}; }
    static NormalizationError invalidFormat(std::string message) {
        return {Kind::invalidFormat, 0, std::move(message)};
    }

    std::string describe() const;

    bool operator==(const NormalizationError&) const = default;
};

// Keeps the numeric characters of the scan (in the Unicode sense, so digits of other
// scripts stay as they are) and, by their count: 8 expands as UPC-E, 11 gains a leading "0",
// 12 and 13 stay; any other count is an invalid length.
std::expected<std::string, NormalizationError> normalize(std::string_view scanned);

// The UPC-A form of an 8-character UPC-E code (number system, six payload digits, check
// digit), by the zero-suppression rule its last payload digit names.
std::expected<std::string, NormalizationError> expandUPCE(std::string_view upce);

}  // namespace corvane::BarcodeNormalizer
