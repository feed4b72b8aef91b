#include "core/deckedit/internal/IndexSplicing.h"

#include <algorithm>
#include <variant>

namespace corvane::index_splicing {

using Item = ConfigYAMLIndex::Item;
using Key = ConfigYAMLIndex::Key;
using Collection = ConfigYAMLIndex::Collection;

NewLines newLines(const DeckText& oldText, const DeckText& text, std::size_t common) {
    const int lineCount = oldText.lineCount();
    // The first line that differs: the last one starting at or before the first differing byte.
    const int first = oldText.lineAt(common);
    const std::size_t firstOffset = oldText.lineStart(first);

    // The old lines that lie wholly in the bytes both texts end with (not reaching into the
    // first differing line) are kept.
    const std::size_t suffixStart =
        oldText.size() - oldText.commonSuffix(text, std::min(oldText.size(), text.size()) - firstOffset);
    int oldEnd = oldText.lineAt(suffixStart);
    if (oldEnd < lineCount && oldText.lineStart(oldEnd) < suffixStart) ++oldEnd;
    const std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(text.size()) - static_cast<std::ptrdiff_t>(oldText.size());
    // A line that starts right where the common end starts is kept only where the new text
    // breaks the line before it there too.
    if (oldEnd < lineCount && oldText.lineStart(oldEnd) == suffixStart) {
        const auto newOffset = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(suffixStart) + shift);
        if (newOffset == 0 || !text.holdsAt(newOffset - 1, "\n")) ++oldEnd;
    }
    // The kept lines end the new text as they end the old one.
    const int kept = lineCount - oldEnd;
    return {text, {first, oldEnd, text.lineCount() - kept}};
}

void shift(LineRange& range, int by) {
    range.lowerBound += by;
    range.upperBound += by;
}

void shift(OptionalIndex& line, int by) {
    if (line) line = *line + by;
}

void shift(Key& key, int by) {
    key.line += by;
    shift(key.range, by);
    shift(key.readAt, by);
}

void shift(Item& item, int by) {
    item.firstLine += by;
    shift(item.range, by);
    shift(item.ownedRange, by);
    for (Key& key : item.keys) shift(key, by);
    shift(item.sharing.keysReadAt, by);
    shift(item.sharing.insideReadAt, by);
    shift(item.sharing.readsAt, by);
}

void shift(Collection& collection, int by) {
    collection.keyLine += by;
    shift(collection.readAt, by);
    for (Item& item : collection.items) shift(item, by);
}

void shift(ConfigYAMLIndex::Mapping& mapping, int by) {
    mapping.keyLine += by;
    if (auto* block = std::get_if<ConfigYAMLIndex::Mapping::Block>(&mapping.layout)) {
        for (Key& key : block->keys) shift(key, by);
    } else if (auto* flow = std::get_if<ConfigYAMLIndex::Mapping::Flow>(&mapping.layout)) {
        flow->line += by;
    }
}

namespace {

void stretch(LineRange& range, const LineSplice& splice) {
    if (range.lowerBound >= splice.oldEnd) {
        shift(range, splice.delta());
    } else if (range.upperBound > splice.first) {
        range.upperBound += splice.delta();
    }
}

}  // namespace

void stretch(Item& item, const LineSplice& splice) {
    stretch(item.range, splice);
    stretch(item.ownedRange, splice);
    for (Key& key : item.keys) {
        if (key.line >= splice.oldEnd) {
            shift(key, splice.delta());
        } else {
            stretch(key.range, splice);
        }
    }
}

namespace {

// The id as a double-quoted scalar, every character it cannot hold escaped.
std::string quoted(std::string_view id) {
    std::string text = "\"";
    for (const char c : id) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            static constexpr char digits[] = "0123456789abcdef";
            text += "\\x";
            text += digits[byte >> 4];
            text += digits[byte & 0xf];
        } else {
            if (c == '"' || c == '\\') text += '\\';
            text += c;
        }
    }
    return text + '"';
}

}  // namespace

std::string standIn(const Item& item) {
    std::string text(static_cast<std::size_t>(item.dashColumn), ' ');
    switch (item.kind) {
        case EditItemKind::page: return text + "- {id: " + quoted(item.id) + ", buttons: []}";
        case EditItemKind::section: return text + "- {group: {id: " + quoted(item.id) + ", buttons: []}}";
        default: return text + "- {id: " + quoted(item.id) + "}";
    }
}

std::size_t dashLinesAbove(const std::vector<Item>& items, int line) {
    return static_cast<std::size_t>(std::ranges::lower_bound(items, line, {}, &Item::firstLine) - items.begin());
}

bool endsOwnedLines(const ConfigYAMLIndex& index, int from, int to) {
    for (int line = from; line < to; ++line) {
        if (endsOwnedLines(index.line(line))) return true;
    }
    return false;
}

bool endsOwnedLines(std::string_view line) {
    const auto first = std::ranges::find_if_not(line, [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
    return first != line.end() && *first != '#';
}

}  // namespace corvane::index_splicing
