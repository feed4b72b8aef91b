#pragma once

#include "core/yaml/Node.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace corvane {

// A place in the deck text: a line index into the text split at line feeds and a column in
// Unicode scalars, both from 0.
struct Position {
    int line = 0;
    int column = 0;

    bool operator==(const Position&) const = default;
};

// Reconciles the YAML layer's line counting with the editor's. The YAML layer starts a new
// line at a line feed, a CR LF pair, a lone carriage return, U+0085, U+2028 and U+2029; the
// editor's lines break at line feeds only. Every line of the YAML layer begins at a text line
// and column; only the lines that begin inside a text line (after a lone CR, NEL, LS or PS)
// are stored, since all others begin a text line at column 0.
class MarkMap {
public:
    MarkMap() = default;
    // The text and where its lines start (0 and each offset after a line feed).
    MarkMap(std::string_view text, const std::vector<std::uint32_t>& lineStarts);

    // The text position of a YAML mark (1-based line and column); none when the mark's line
    // is not one of the text's.
    std::optional<Position> position(const yaml::Mark& mark) const;

    // Where each line of the YAML layer begins, in order.
    std::vector<Position> starts() const;

    // Whether the mark's line of the YAML layer begins inside a text line, after a lone CR,
    // NEL, LS or PS: the editor's lines and columns do not describe what is written there.
    bool beginsInsideTextLine(const yaml::Mark& mark) const;

    // Where the lines of the YAML layer that begin inside a text line begin, in order.
    std::vector<Position> innerLineStarts() const;

private:
    struct InnerStart {
        // Index of the YAML layer's line that begins here.
        std::size_t parserLine;
        Position position;
    };

    std::optional<Position> start(std::size_t parserLine) const;

    std::vector<InnerStart> innerStarts_;
    std::size_t parserLineCount_ = 0;
};

}  // namespace corvane
