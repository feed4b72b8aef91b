/*
 * Turns the text of a YAML scalar into an exact integer or a double; a text in the wrong form
 * gives an empty optional. parseInteger keeps sign and magnitude apart, and callers test fitsInt64
 * or fitsUInt64 before they take asInt64 or the magnitude. parseDecimalFloat refuses whole
 * numbers, so a caller that accepts both forms has to try parseInteger as well.
 */
#include "core/codec/ScalarText.h"

#include <charconv>
#include <limits>
#include <string>

namespace corvane::codec::scalar_text {
namespace {

bool isDigitOfBase(char c, int base) {
    if (base == 16) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
    // Holds for bases up to 10: base 8 stops before '8', base 10 before ':', the character after
    // '9'.
    return c >= '0' && c < static_cast<char>('0' + base);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool Integer::fitsInt64() const {
    if (overflow) return false;
    constexpr auto maxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Two's complement reaches one further below zero, so 9223372036854775808 fits only with a
    // minus sign.
    return negative ? magnitude <= maxPositive + 1 : magnitude <= maxPositive;
}

// Call only when fitsInt64 holds. For -5 the magnitude is 5, and ~5 + 1 wraps to 2^64 - 5, which
// converts to -5.
std::int64_t Integer::asInt64() const {
    if (!negative) return static_cast<std::int64_t>(magnitude);
    // -(2^63) has no positive counterpart; negate in unsigned arithmetic.
    return static_cast<std::int64_t>(~magnitude + 1);
}

double Integer::asDouble() const {
    double value = static_cast<double>(magnitude);
    return negative ? -value : value;
}

std::optional<Integer> parseInteger(std::string_view text) {
    Integer result;
    std::size_t position = 0;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        result.negative = text[position] == '-';
        ++position;
    }
    int base = 10;
    // More than two characters must remain, so a bare "0x" stays in base 10 and is refused at the
    // 'x'. A leading zero alone changes nothing: "010" is ten.
    if (text.size() - position > 2 && text[position] == '0' &&
        (text[position + 1] == 'x' || text[position + 1] == 'o')) {
        base = text[position + 1] == 'x' ? 16 : 8;
        position += 2;
    }
    std::string_view digits = text.substr(position);
    if (digits.empty()) return std::nullopt;
    // Checking every character first keeps a malformed text such as "99999999999999999999z" from
    // being reported as an overflow.
    for (char c : digits) {
        if (!isDigitOfBase(c, base)) return std::nullopt;
    }
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result.magnitude, base);
    // Too many digits is still an integer in form, so the result is returned with the flag set and
    // the range tests refuse it.
    if (error == std::errc::result_out_of_range) {
        result.overflow = true;
    } else if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return result;
}

std::optional<double> parseDecimalFloat(std::string_view text) {
    std::size_t position = 0;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) ++position;
    std::size_t integerDigits = 0;
    while (position < text.size() && isDigit(text[position])) ++position, ++integerDigits;
    bool hasPoint = false;
    std::size_t fractionDigits = 0;
    if (position < text.size() && text[position] == '.') {
        hasPoint = true;
        ++position;
        while (position < text.size() && isDigit(text[position])) ++position, ++fractionDigits;
    }
    // At least one digit must stand beside the point, so "." and "-.e5" are refused. This also
    // ensures that text is not empty when text[0] is read below.
    if (integerDigits + fractionDigits == 0) return std::nullopt;
    bool hasExponent = false;
    if (position < text.size() && (text[position] == 'e' || text[position] == 'E')) {
        hasExponent = true;
        ++position;
        if (position < text.size() && (text[position] == '+' || text[position] == '-')) ++position;
        std::size_t exponentDigits = 0;
        while (position < text.size() && isDigit(text[position])) ++position, ++exponentDigits;
        if (exponentDigits == 0) return std::nullopt;
    }
    if (position != text.size() || (!hasPoint && !hasExponent)) return std::nullopt;

    // from_chars accepts neither a leading "+" nor a bare trailing point in every form we allow.
    std::string normalized(text[0] == '+' ? text.substr(1) : text);
    double value = 0;
    auto [end, error] = std::from_chars(normalized.data(), normalized.data() + normalized.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too small to represent rounds to zero; too large is infinite (and refused by callers).
        bool negative = normalized[0] == '-';
        bool tooSmall = normalized.find("e-") != std::string::npos || normalized.find("E-") != std::string::npos ||
                        normalized.find_first_of("123456789") > normalized.find('.');
        double magnitude = tooSmall ? 0.0 : std::numeric_limits<double>::infinity();
        return negative ? -magnitude : magnitude;
    }
    if (error != std::errc() || end != normalized.data() + normalized.size()) return std::nullopt;
    return value;
}

}  // namespace corvane::codec::scalar_text
