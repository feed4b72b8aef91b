#include "core/deckedit/MarkMap.h"

#include "core/deckedit/DeckLines.h"
#include "core/yaml/UTF8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace corvane {

namespace {

bool isExtraBreak(char32_t scalar) { return scalar == U'\u0085' || scalar == U'\u2028' || scalar == U'\u2029'; }

// Whether any of the eight bytes is a carriage return or not ASCII: only such bytes can start
// a line of the YAML layer inside a text line.
bool mayHoldBreak(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const std::uint64_t carriageReturns = word ^ (ones * '\r');
    return ((word | ((carriageReturns - ones) & ~carriageReturns)) & highs) != 0;
}

// The byte offset of the first byte that may start a break, or the line's size.
std::size_t firstCandidate(std::string_view line) {
    std::size_t offset = 0;
    for (; offset + 8 <= line.size(); offset += 8) {
        std::uint64_t word;
        std::memcpy(&word, line.data() + offset, sizeof word);
        if (mayHoldBreak(word)) break;
    }
    for (; offset < line.size(); ++offset) {
        const auto byte = static_cast<unsigned char>(line[offset]);
        if (byte == '\r' || byte >= 0x80) break;
    }
    return offset;
}

}  // namespace

MarkMap::MarkMap(std::string_view text, const std::vector<std::uint32_t>& lineStarts) {
    const std::size_t lastLine = lineStarts.size() - 1;
    for (std::size_t i = 0; i < lineStarts.size(); ++i) {
        ++parserLineCount_;
        const std::size_t end = i < lastLine ? lineStarts[i + 1] - 1 : text.size();
        const std::string_view line = DeckLines::body(text.substr(lineStarts[i], end - lineStarts[i]), i);
        // A carriage return that ends a line other than the last is the first half of a CR LF
        // line end, which the line feed already counts.
        const std::string_view scanned = i != lastLine && line.ends_with('\r') ? line.substr(0, line.size() - 1) : line;
        std::size_t offset = firstCandidate(scanned);
        if (offset == scanned.size()) continue;
        int column = static_cast<int>(DeckLines::scalarCount(scanned.substr(0, offset)));
        for (; offset < scanned.size(); ++column) {
            const auto byte = static_cast<unsigned char>(scanned[offset]);
            const bool breaks = byte < 0x80 ? (++offset, byte == '\r') : isExtraBreak(UTF8::decode(scanned, offset));
            if (breaks) {
                innerStarts_.push_back({parserLineCount_, {static_cast<int>(i), column + 1}});
                ++parserLineCount_;
            }
        }
    }
}

std::optional<Position> MarkMap::start(std::size_t parserLine) const {
    if (parserLine >= parserLineCount_) return std::nullopt;
    if (innerStarts_.empty()) return Position{static_cast<int>(parserLine), 0};
    // The inner starts before this line each took one YAML line without a text line of its own.
    const auto after = std::ranges::upper_bound(innerStarts_, parserLine, {}, &InnerStart::parserLine);
    if (after != innerStarts_.begin() && std::prev(after)->parserLine == parserLine) return std::prev(after)->position;
    const auto innerBefore = static_cast<std::size_t>(after - innerStarts_.begin());
    return Position{static_cast<int>(parserLine - innerBefore), 0};
}

std::optional<Position> MarkMap::position(const yaml::Mark& mark) const {
    if (mark.line == 0 || mark.column == 0) return std::nullopt;
    auto position = start(mark.line - 1);
    if (position) position->column += static_cast<int>(mark.column - 1);
    return position;
}

bool MarkMap::beginsInsideTextLine(const yaml::Mark& mark) const {
    if (mark.line == 0) return false;
    return std::ranges::binary_search(innerStarts_, mark.line - 1, {}, &InnerStart::parserLine);
}

std::vector<Position> MarkMap::innerLineStarts() const {
    std::vector<Position> starts;
    starts.reserve(innerStarts_.size());
    for (const InnerStart& inner : innerStarts_) starts.push_back(inner.position);
    return starts;
}

std::vector<Position> MarkMap::starts() const {
    std::vector<Position> starts;
    starts.reserve(parserLineCount_);
    for (std::size_t line = 0; line < parserLineCount_; ++line) starts.push_back(*start(line));
    return starts;
}

}  // namespace corvane
