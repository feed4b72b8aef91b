/*
 * Trims and splits text as views into the caller's buffer, so those results are valid only as long
 * as that buffer is. Trimming walks the UTF-8 one code point at a time from either end, and the
 * line splitter is the general splitter with empty parts dropped.
 */
#include "host/discovery/ProviderText.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace corvane::ProviderText {

namespace {

// The ICU macros give a negative value for ill-formed UTF-8. It counts as text, so trimming stops
// at a broken byte.
bool isWhiteSpace(UChar32 c) { return c >= 0 && u_isUWhiteSpace(c); }

std::size_t trimmedEndLength(std::string_view text) {
    std::int32_t end = static_cast<std::int32_t>(text.size());
    while (end > 0) {
        std::int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(text.data(), 0, previous, c);
        if (!isWhiteSpace(c)) break;
        end = previous;
    }
    return static_cast<std::size_t>(end);
}

}  // namespace

std::string_view trimmed(std::string_view text) {
    std::int32_t start = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (start < length) {
        std::int32_t next = start;
        UChar32 c = 0;
        U8_NEXT(text.data(), next, length, c);
        if (!isWhiteSpace(c)) break;
        start = next;
    }
    return trimmedEnd(text.substr(static_cast<std::size_t>(start)));
}

std::string_view trimmedEnd(std::string_view text) { return text.substr(0, trimmedEndLength(text)); }

std::vector<std::string_view> nonEmptyLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::string_view line : split(text, '\n')) {
        // A line that holds only a carriage return is not empty and stays in.
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::vector<std::string_view> split(std::string_view text, char separator, std::size_t maxParts) {
    std::vector<std::string_view> parts;
    // One part is held back for the rest: with maxParts 2, "a:b:c" gives "a" and "b:c". A limit of
    // 0 or 1 gives the whole text as one part.
    while (parts.size() + 1 < maxParts) {
        const std::size_t found = text.find(separator);
        if (found == std::string_view::npos) break;
        parts.push_back(text.substr(0, found));
        text.remove_prefix(found + 1);
    }
    parts.push_back(text);
    return parts;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (index > 0) text += separator;
        text += parts[index];
    }
    return text;
}

}  // namespace corvane::ProviderText
