/*
 * Cuts a text into lines at line feeds and turns columns, counted in Unicode scalars, into byte
 * offsets. splitViews and lineStarts look for the same line feeds, so entry i of one belongs to
 * the same line as entry i of the other, and split copies the views into strings. Columns are
 * right only for text that went through body first, and scalarAt relies on byteOffset to find the
 * bytes it decodes.
 */
#include "core/deckedit/DeckLines.h"

#include "core/yaml/UTF8.h"

#include <algorithm>
#include <cstring>

namespace corvane::DeckLines {

std::vector<std::string_view> splitViews(std::string_view text) {
    std::vector<std::string_view> lines;
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::size_t start = 0;
    while (start < text.size()) {
        const void* found = std::memchr(text.data() + start, '\n', text.size() - start);
        if (!found) break;
        const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The rest after the last line feed, empty if there is none: "a\n" leaves start at 2, the
    // size, and gives "a" and "".
    lines.push_back(text.substr(std::min(start, text.size())));
    return lines;
}

std::vector<std::uint32_t> lineStarts(std::string_view text) {
    std::vector<std::uint32_t> starts{0};
    for (std::size_t at = 0; at < text.size();) {
        const void* found = std::memchr(text.data() + at, '\n', text.size() - at);
        if (!found) break;
        at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) + 1;
        starts.push_back(static_cast<std::uint32_t>(at));
    }
    return starts;
}

std::vector<std::string> split(std::string_view text) {
    const std::vector<std::string_view> views = splitViews(text);
    return {views.begin(), views.end()};
}

std::string_view body(std::string_view line, std::size_t lineIndex) {
    return lineIndex == 0 ? line.substr(UTF8::byteOrderMarkLength(line)) : line;
}

std::size_t scalarCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t offset = 0; offset < text.size(); ++count) {
        if (static_cast<unsigned char>(text[offset]) < 0x80) {
            ++offset;
        } else {
            // decode moves offset past the scalar it reads, which is what ends this loop.
            UTF8::decode(text, offset);
        }
    }
    return count;
}

std::optional<std::size_t> byteOffset(std::string_view text, std::size_t column) {
    // Up to the first byte that is not ASCII, columns are byte offsets: deck lines are mostly
    // ASCII, so eight bytes at a time are checked first.
    constexpr std::uint64_t highBits = 0x8080808080808080ULL;
    std::size_t offset = 0;
    const std::size_t plain = std::min(column, text.size());
    while (offset + 8 <= plain) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + offset, sizeof word);
        if ((word & highBits) != 0) break;
        offset += 8;
    }
    // With the 10 bytes of "abcdefghé", column 9 skips one word above, then decode steps from 8 to
    // 10, the size; column 10 finds no scalar left and gives none.
    for (std::size_t scalar = offset; scalar < column; ++scalar) {
        if (offset >= text.size()) return std::nullopt;
        if (static_cast<unsigned char>(text[offset]) < 0x80) {
            ++offset;
        } else {
            UTF8::decode(text, offset);
        }
    }
    return offset;
}

std::optional<char32_t> scalarAt(std::string_view text, std::size_t column) {
    auto offset = byteOffset(text, column);
    if (!offset || *offset >= text.size()) return std::nullopt;
    return UTF8::decode(text, *offset);
}

}  // namespace corvane::DeckLines
