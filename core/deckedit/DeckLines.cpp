#include "core/deckedit/DeckLines.h"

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
    lines.push_back(text.substr(std::min(start, text.size())));
    return lines;
}

std::vector<std::string> split(std::string_view text) {
    const std::vector<std::string_view> views = splitViews(text);
    return {views.begin(), views.end()};
}

std::size_t byteOrderMarkLength(std::string_view text) { return text.starts_with("\xEF\xBB\xBF") ? 3 : 0; }

std::string_view body(std::string_view line, std::size_t lineIndex) {
    return lineIndex == 0 ? line.substr(byteOrderMarkLength(line)) : line;
}

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

char32_t decode(std::string_view text, std::size_t& offset) {
    const auto lead = static_cast<unsigned char>(text[offset]);
    if (lead < 0x80) {
        ++offset;
        return lead;
    }
    std::size_t length = 0;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    }
    if (length == 0 || offset + length > text.size()) {
        ++offset;
        return U'\uFFFD';
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[offset + i]);
        if (!isContinuation(byte)) {
            ++offset;
            return U'\uFFFD';
        }
        value = (value << 6) | (byte & 0x3F);
    }
    offset += length;
    return value;
}

std::size_t scalarCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t offset = 0; offset < text.size(); ++count) {
        if (static_cast<unsigned char>(text[offset]) < 0x80) {
            ++offset;
        } else {
            decode(text, offset);
        }
    }
    return count;
}

std::optional<std::size_t> byteOffset(std::string_view text, std::size_t column) {
    std::size_t offset = 0;
    for (std::size_t scalar = 0; scalar < column; ++scalar) {
        if (offset >= text.size()) return std::nullopt;
        if (static_cast<unsigned char>(text[offset]) < 0x80) {
            ++offset;
        } else {
            decode(text, offset);
        }
    }
    return offset;
}

std::optional<char32_t> scalarAt(std::string_view text, std::size_t column) {
    auto offset = byteOffset(text, column);
    if (!offset || *offset >= text.size()) return std::nullopt;
    return decode(text, *offset);
}

}  // namespace corvane::DeckLines
