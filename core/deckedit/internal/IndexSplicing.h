#pragma once

#include "core/deckedit/ConfigYAMLIndex.h"
#include "core/deckedit/DeckText.h"
#include "core/deckedit/LineRange.h"
#include "core/deckedit/OptionalIndex.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::index_splicing {

// What following a changed text in its index (ConfigYAMLIndex::splice) works from.

// Old lines [first, oldEnd) became new lines [first, newEnd).
struct LineSplice {
    int first = 0;
    int oldEnd = 0;
    int newEnd = 0;

    int delta() const { return newEnd - oldEnd; }
};

// The lines of `text`, a changed version of the indexed text, whose lines [splice.first,
// splice.newEnd) replace the indexed text's lines [splice.first, splice.oldEnd); the lines
// before and after them are the same in both.
struct NewLines {
    const DeckText& text;
    LineSplice splice;

    int count() const { return text.lineCount(); }
    std::string_view line(int line) const { return text.line(line); }
};

// The lines of `text` that replace old lines from `first` on, up to the lines both texts end
// with; `common` is the number of bytes both texts start with.
NewLines newLines(const DeckText& oldText, const DeckText& text, std::size_t common);

// Moving entries of the index by `by` lines.
void shift(LineRange& range, int by);
void shift(OptionalIndex& line, int by);
void shift(ConfigYAMLIndex::Key& key, int by);
void shift(ConfigYAMLIndex::Item& item, int by);
void shift(ConfigYAMLIndex::Collection& collection, int by);
void shift(ConfigYAMLIndex::Mapping& mapping, int by);

// The item as an entry around a change sees it: its lines lie before the change, and what
// reaches across the change (its range, a key's value) grows or shrinks by the lines the change
// added or removed; what lies after the change moves.
void stretch(ConfigYAMLIndex::Item& item, const LineSplice& splice);

// One line that reads as an item of the same kind and id as `item`, with no keys but its id
// and an empty buttons list where it has one, its dash at the item's dash column: a page or a
// button "- {id: "..."}", a section "- {group: {id: "...", buttons: []}}".
std::string standIn(const ConfigYAMLIndex::Item& item);

// The number of the items, in the order of their lines, whose dash line lies above `line`.
std::size_t dashLinesAbove(const std::vector<ConfigYAMLIndex::Item>& items, int line);

// Whether a line in [from, to) holds something other than spaces that is not a comment: as
// such, whatever the lines around it become, it ends the run of blank and comment lines that
// an item below it owns.
bool endsOwnedLines(const ConfigYAMLIndex& index, int from, int to);
bool endsOwnedLines(std::string_view line);

}  // namespace corvane::index_splicing
