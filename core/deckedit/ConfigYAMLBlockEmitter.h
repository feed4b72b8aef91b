#pragma once

#include "core/codec/JSONValue.h"
#include "core/deckedit/ConfigYAMLEditError.h"
#include "core/editing/EditFieldValue.h"
#include "core/editing/EditItem.h"

#include <array>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Writes the YAML lines that the structural editor splices into the deck text: a new page,
// section or button as a list item, one key with its value, a new top-level block, and the
// re-indentation of a moved block.
//
// Output is in the deck's own style: block mappings with one key per line, "- " list items,
// an item's keys in the order of its field table (only authored keys the table names), nested
// mappings with their keys in ascending order, lists of plain values in brackets, lists of
// records in block form, texts with line breaks as literal blocks (double-quoted where a
// literal block cannot hold them, or where they hold a carriage return, NEL, LS or PS). Any
// text that would read back as another type or as null is quoted; non-ASCII text is written
// as it is.
//
// Returned lines carry no line ending and no indentation beyond the column asked for; the
// editor appends the deck's line ending. Everything written is parsed back and compared with
// the value it was made from: a mismatch is a ConfigYAMLEditError, never text.
class ConfigYAMLBlockEmitter {
public:
    using Lines = std::vector<std::string>;
    template <class T>
    using Result = std::expected<T, ConfigYAMLEditError>;

    // Scalars that make a text double-quoted: carriage return, NEL, LS and PS.
    static constexpr std::array<char32_t, 4> normalizedBreaks = {U'\r', U'\u0085', U'\u2028', U'\u2029'};

    // How texts with line breaks are written.
    enum class MultiLineTexts {
        literalBlocks,
        // Double-quoted, for a value that comment lines indented deeper than its key follow: a
        // literal block would take them in.
        quoted,
    };

    // A new page, section or button as a list item whose "- " starts at `dashColumn`. A page
    // or section ends with its "buttons" list ("buttons: []" when it has none); a section is
    // written "- group:" with its keys 4 columns right of the dash.
    Result<Lines> itemLines(const EditItem& item, int dashColumn) const;

    // `key: value` indented to `column`: the value on the key's line when it is a scalar or an
    // empty list or mapping, else on the lines below.
    Result<Lines> keyLines(std::string_view key, const JSONValue& value, int column,
                           MultiLineTexts texts = MultiLineTexts::literalBlocks) const;
    Result<Lines> keyLines(std::string_view key, const EditFieldValue& value, int column,
                           MultiLineTexts texts = MultiLineTexts::literalBlocks) const;

    // A new top-level key at column 0 with its value.
    Result<Lines> topLevelBlock(std::string_view key, const JSONValue& value) const;

    // The lines shifted right (positive) or left (negative) by `columns`. Shifting right
    // leaves empty lines and lone "\r" lines as they are. Shifting left drops leading spaces;
    // a blank or comment line with too few spaces goes to column 0, any other such line is
    // refused (unsupportedLayout) with its 1-based position in the block.
    Result<Lines> reindented(const Lines& lines, int columns) const;
};

}  // namespace corvane
