/*
 * Reduces a scanned text to its numeric characters and brings it to a code of 12 or 13 of them.
 * normalize() decides by their count alone, and hands eight to expandUPCE(), which can also be
 * called directly. Texts are split into grapheme clusters, so lengths count characters, not bytes.
 * The check digit is copied, not computed.
 */
#include "host/external/BarcodeNormalizer.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <QtCore/QString>
#include <QtCore/QTextBoundaryFinder>

#include <cstdint>
#include <vector>

namespace corvane::BarcodeNormalizer {

namespace {

// The text's user-perceived characters (grapheme clusters), in order.
std::vector<std::string> charactersOf(std::string_view text) {
    const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, string);
    std::vector<std::string> characters;
    qsizetype start = 0;
    // The finder starts at 0 and returns the end of each cluster in turn, then -1; an empty text
    // gives no characters.
    for (qsizetype end = boundaries.toNextBoundary(); end != -1; end = boundaries.toNextBoundary()) {
        characters.push_back(string.sliced(start, end - start).toStdString());
        start = end;
    }
    return characters;
}

// Whether the character's first code point has a Unicode numeric type: digits of any script,
// superscripts, fractions, Roman numerals, numeric ideographs and the like.
bool isNumeric(std::string_view character) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(character.data());
    std::int32_t offset = 0;
    UChar32 c = 0;
    U8_NEXT(bytes, offset, static_cast<std::int32_t>(character.size()), c);
    // U8_NEXT sets a negative value for ill-formed bytes, which must not reach the property
    // lookup.
    return c >= 0 && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::string joined(const std::vector<std::string>& characters) {
    std::string text;
    for (const auto& character : characters) text += character;
    return text;
}

}  // namespace

std::string NormalizationError::describe() const {
    switch (kind) {
        case Kind::invalidLength:
            return "Invalid barcode length: " + std::to_string(count) + " digits (expected 8, 11, 12, or 13)";
        case Kind::invalidFormat: return "Invalid barcode format: " + message;
    }
    return {};
}

std::expected<std::string, NormalizationError> normalize(std::string_view scanned) {
    std::vector<std::string> digits;
    // Separators and letters fall out here: "0-12345-67890-5" leaves 12 digits and gives
    // "012345678905".
    for (auto& character : charactersOf(scanned)) {
        if (isNumeric(character)) digits.push_back(std::move(character));
    }
    switch (digits.size()) {
        case 8: return expandUPCE(joined(digits));
        // A leading zero brings 11 digits to 12: "12345678905" becomes "012345678905".
        case 11: return "0" + joined(digits);
        case 12:
        case 13: return joined(digits);
        default: return std::unexpected(NormalizationError::invalidLength(static_cast<int>(digits.size())));
    }
}

std::expected<std::string, NormalizationError> expandUPCE(std::string_view upce) {
    const std::vector<std::string> c = charactersOf(upce);
    if (c.size() != 8) return std::unexpected(NormalizationError::invalidFormat("UPC-E must be 8 digits"));
    const std::string& rule = c[6];
    // The switch below looks at one byte, so the rule must be an ASCII digit. isNumeric() also
    // lets through digits of other scripts, which take several bytes in UTF-8.
    if (rule.size() != 1 || rule[0] < '0' || rule[0] > '9') {
        return std::unexpected(NormalizationError::invalidFormat("Invalid UPC-E payload"));
    }
    // c[0] is the number system, c[1]..c[6] the payload D1..D6, c[7] the check digit.
    std::string manufacturer;
    std::string product;
    // D6 tells where the dropped zeros go back. "04252614" has D6 = 1, so the manufacturer is
    // "42100", the product "00526" and the whole "042100005264". For D1..D5 = 12345, a D6 of 3
    // gives "12300" and "00045", 4 gives "12340" and "00005", and 6 gives "12345" and "00006".
    switch (rule[0]) {
        case '0':
        case '1':
        case '2':
            manufacturer = c[1] + c[2] + c[6] + "00";
            product = "00" + c[3] + c[4] + c[5];
            break;
        case '3':
            manufacturer = c[1] + c[2] + c[3] + "00";
            product = "000" + c[4] + c[5];
            break;
        case '4':
            manufacturer = c[1] + c[2] + c[3] + c[4] + "0";
            product = "0000" + c[5];
            break;
        default:
            manufacturer = c[1] + c[2] + c[3] + c[4] + c[5];
            product = "0000" + c[6];
            break;
    }
    const std::string expanded = c[0] + manufacturer + product + c[7];
    // Each branch builds five and five characters, 12 with the two outer ones. Splitting the
    // result again makes sure that no neighbours joined into one cluster.
    const std::size_t length = charactersOf(expanded).size();
    if (length != 12) {
        return std::unexpected(
            NormalizationError::invalidFormat("Expanded UPC-A has wrong length: " + std::to_string(length)));
    }
    return expanded;
}

}  // namespace corvane::BarcodeNormalizer
