#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The deck text as the editor sees it: lines split at line feeds only, columns counted in
// Unicode scalars as UTF8 reads them. A leading UTF-8 byte-order mark stays in line 0 (so joining the lines gives
// the text back byte for byte) but is not counted by columns, just as the YAML layer's marks
// skip it.
namespace corvane::DeckLines {

// Splits at every line feed, keeping empty pieces: n line feeds give n + 1 lines, so a text
// that ends with a line feed has an empty last line. A carriage return before a line feed
// stays at the end of its line.
std::vector<std::string> split(std::string_view text);
// The same lines as views into `text`.
std::vector<std::string_view> splitViews(std::string_view text);
// Where those lines start: 0 and each offset after a line feed. The text must be shorter than
// 4 GiB.
std::vector<std::uint32_t> lineStarts(std::string_view text);

// The part of line `lineIndex` that columns count: line 0 without its byte-order mark.
std::string_view body(std::string_view line, std::size_t lineIndex);

std::size_t scalarCount(std::string_view text);

// The byte offset at which scalar `column` starts: text.size() for a column equal to the
// scalar count, none beyond it.
std::optional<std::size_t> byteOffset(std::string_view text, std::size_t column);

// The scalar at `column`; none at or past the end.
std::optional<char32_t> scalarAt(std::string_view text, std::size_t column);

}  // namespace corvane::DeckLines
