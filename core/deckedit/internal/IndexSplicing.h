#pragma once

#include "core/deckedit/ConfigYAMLIndex.h"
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

// The lines of `text`, a changed version of the indexed text, told from where the indexed
// text's lines start: the lines before the change start where they did, the changed ones where
// `changedStarts` says, the lines after it `shift` bytes from where they did.
struct NewLines {
    std::string_view text;
    const std::vector<std::uint32_t>& oldStarts;
    LineSplice splice;
    std::vector<std::uint32_t> changedStarts;
    std::ptrdiff_t shift = 0;

    int count() const { return static_cast<int>(oldStarts.size()) + splice.delta(); }

    std::size_t start(int line) const {
        if (line < splice.first) return oldStarts[static_cast<std::size_t>(line)];
        if (line < splice.newEnd) return changedStarts[static_cast<std::size_t>(line - splice.first)];
        return static_cast<std::size_t>(
            static_cast<std::ptrdiff_t>(oldStarts[static_cast<std::size_t>(line - splice.delta())]) + shift);
    }

    std::string_view line(int line) const {
        const std::size_t begin = start(line);
        const std::size_t end = line + 1 < count() ? start(line + 1) - 1 : text.size();
        return text.substr(begin, end - begin);
    }

    // Makes `starts`, where the indexed text's lines start, those of the new text.
    void applyTo(std::vector<std::uint32_t>& starts) const;
};

// The lines of `text` that replace old lines from `first` on, up to the lines both texts end
// with; `common` is the number of bytes both texts start with.
NewLines newLines(std::string_view oldText, const std::vector<std::uint32_t>& oldStarts, std::string_view text,
                  std::size_t common);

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
