/*
 * Checks UTF-8 with ICU and splits or cuts text at grapheme boundaries with Qt. The cutting
 * functions convert to UTF-16 first, since the boundary positions count QString units, and convert
 * each piece back to UTF-8.
 */
#include "host/external/UnicodeText.h"

#include <QtCore/QString>
#include <QtCore/QTextBoundaryFinder>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace corvane::UnicodeText {

bool isValidUTF8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int64_t>(text.size());
    for (std::int64_t i = 0; i < length;) {
        UChar32 c = 0;
        // Moves i past the sequence it read, which is why the loop header has no step; c turns
        // negative for an ill-formed or truncated sequence.
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::vector<std::string> characters(std::string_view text) {
    const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, string);
    std::vector<std::string> result;
    qsizetype start = 0;
    // The finder starts at 0, so the first boundary is the end of the first character. An empty
    // text gives no pieces.
    for (qsizetype end = boundaries.toNextBoundary(); end != -1; end = boundaries.toNextBoundary()) {
        result.push_back(string.sliced(start, end - start).toStdString());
        start = end;
    }
    return result;
}

std::string prefix(std::string_view text, std::size_t count) {
    const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, string);
    qsizetype end = 0;
    for (std::size_t taken = 0; taken < count; ++taken) {
        const qsizetype next = boundaries.toNextBoundary();
        // With fewer than `count` characters, `end` stays at the last boundary and the whole text
        // is returned.
        if (next == -1) break;
        end = next;
    }
    return string.first(end).toStdString();
}

bool isNumeric(char32_t codePoint) {
    return u_getIntPropertyValue(static_cast<UChar32>(codePoint), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

}  // namespace corvane::UnicodeText
