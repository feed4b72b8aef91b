/*
 * Adds one section name to an existing list by splicing it into the source text at positions taken
 * from a YAML parse, without writing the list out again. addingEntry looks the key up in the
 * index, parses, asks for a position and checks for sharing, in that order, and returns the text
 * unchanged as soon as there is nothing to add. A flow list is then edited as one string, a block
 * list as a line inserted through EditedLines. Both take the name's spelling from the codec.
 */
#include "core/deckedit/internal/SectionOrderSteps.h"

#include "core/codec/EnumCoding.h"
#include "core/deckedit/ConfigDocumentEdit.h"
#include "core/deckedit/ConfigYAMLEditError.h"
#include "core/deckedit/internal/EditedLines.h"
#include "core/deckedit/internal/SharedNodes.h"
#include "core/yaml/Parser.h"

#include <optional>
#include <vector>

namespace corvane {

namespace {

constexpr std::string_view key = "sectionOrder";

std::string lineNumber(std::size_t line) { return std::to_string(line); }

// The section types of the list's entries as they decode; an entry that names none fails.
std::vector<SectionType> entries(const yaml::Node& list) {
    // Entries are decoded through resolved(), so an alias entry counts as the section it refers
    // to. The error still gives the line where the entry itself is written.
    std::vector<SectionType> order;
    for (const yaml::Node* item : list.items()) {
        const yaml::Node& entry = item->resolved();
        auto kind = entry.isScalar() ? codec::enumFromRawText<SectionType>(entry.scalar()) : std::nullopt;
        if (!kind) {
            throw ConfigYAMLEditError::unparseable("The '" + std::string(key) + "' entry at line " +
                                                   lineNumber(item->start().line) + " names no section.");
        }
        order.push_back(*kind);
    }
    return order;
}

// What stands in front of a block list entry on its line: spaces, the dash, spaces.
std::string entryPrefix(const yaml::Node& item, std::string_view text) {
    const std::size_t offset = item.start().offset;
    // The search starts one byte before the entry; at offset 0 that subtraction would wrap around
    // and search the whole text from its end. For "sectionOrder:\n  - buttons" the newline is at
    // 13 and the entry at 18, so the prefix is "  - ".
    const std::size_t lineStart = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    const std::size_t from = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    const std::string_view prefix = text.substr(from, offset - from);
    // The prefix is copied onto the new line, so it may hold nothing but one dash and spaces;
    // other text there would be duplicated with it.
    const std::size_t dash = prefix.find_first_not_of(' ');
    if (dash == std::string_view::npos || prefix[dash] != '-' ||
        prefix.find_first_not_of(' ', dash + 1) != std::string_view::npos) {
        throw ConfigYAMLEditError::unsupportedLayout("The '" + std::string(key) + "' entry at line " +
                                                     lineNumber(item.start().line) +
                                                     " is not written on its own '- ' line.");
    }
    return std::string(prefix);
}

// A list that is an alias, or that an alias reads, changes along with what shares it.
void requireOwnEntries(const yaml::Node& list, const yaml::Node& root) {
    const std::string what = "The '" + std::string(key) + "' list at line " + lineNumber(list.start().line);
    if (list.isAlias()) {
        throw ConfigYAMLEditError::unsupportedLayout(what + " is an alias of the list at line " +
                                                     lineNumber(list.target()->start().line) +
                                                     "; write its entries out in buttons.yaml on your computer.");
    }
    if (const yaml::Node* alias = SharedNodes(root).readingAround(list)) {
        throw ConfigYAMLEditError::unsupportedLayout(what + " is shared with line " + lineNumber(alias->start().line) +
                                                     " through an anchor; change it in buttons.yaml on your computer.");
    }
}

DeckText addingBlockEntry(const yaml::Node& list, std::size_t position, std::string_view name, const IndexedText& text,
                          std::string_view whole) {
    // The list must have at least one entry, or the index of the last one would wrap around. YAML
    // guarantees this, since an empty sequence can only be written in flow style.
    const auto items = list.items();
    const bool atEnd = position == items.size();
    const yaml::Node& neighbour = *items[atEnd ? items.size() - 1 : position];
    // Marks count lines from 1; the new line goes above the neighbour, or below the last entry.
    const int line = static_cast<int>(neighbour.start().line) - (atEnd ? 0 : 1);
    EditedLines lines(text);
    lines.insert(line, EditedLines::withEnding({entryPrefix(neighbour, whole) + std::string(name)}, text.lineEnding));
    return lines.text();
}

std::string addingFlowEntry(const yaml::Node& list, std::size_t position, std::string_view name,
                            std::string_view text) {
    const auto items = list.items();
    std::string result(text);
    // An empty list has no neighbour to measure from, so the name goes right behind the opening
    // bracket. The byte is checked first, because the insertion relies on the list's mark pointing
    // at that bracket.
    if (items.empty()) {
        const std::size_t open = list.start().offset;
        if (open >= text.size() || text[open] != '[') {
            throw ConfigYAMLEditError::unsupportedLayout("The '" + std::string(key) + "' list at line " +
                                                         lineNumber(list.start().line) + " is not written '[]'.");
        }
        return result.insert(open + 1, name);
    }
    // Appending at the end of the last entry, not at the closing bracket, keeps a trailing comma
    // valid: "[a, b,]" becomes "[a, b, x,]". Position 1 in "[a, b]" gives "[a, x, b]".
    if (position == items.size()) return result.insert(items.back()->endOffset(), ", " + std::string(name));
    return result.insert(items[position]->start().offset, std::string(name) + ", ");
}

}  // namespace

DeckText SectionOrderSteps::addingEntry(SectionType kind, const IndexedText& text) {
    if (text.index.topLevelKey(key) == nullptr) return text.text();
    // The list's entries are found by a parse of the whole text, which reads it in one piece.
    const std::shared_ptr<const std::string> whole = text.text().contiguous();
    // The nodes' offsets count bytes of this one string, so the same string is handed to the
    // helpers that splice. `document` has to stay alive as long as `list` is used.
    auto document = yaml::parse(*whole);
    if (!document) throw ConfigYAMLEditError::unparseable(document.error().describe());
    const yaml::Node* list = (*document)->root().find(key);
    // A value that is no sequence is left alone without an error; an alias of a sequence passes
    // here and is dealt with further down.
    if (list == nullptr || !list->resolved().isSequence()) return text.text();

    auto position = ConfigDocumentEdit::sectionOrderPosition(entries(list->resolved()), kind);
    if (!position) return text.text();
    // Comes after the position check, so a shared list that needs no new entry is not refused. It
    // must come before the style and items are read, because those are taken from `list` itself
    // and no longer from what an alias resolves to.
    requireOwnEntries(*list, (*document)->root());
    const std::string_view name = codec::rawText(kind);
    if (list->collectionStyle() == yaml::CollectionStyle::Flow) {
        return DeckText(addingFlowEntry(*list, *position, name, *whole));
    }
    return addingBlockEntry(*list, *position, name, text, *whole);
}

}  // namespace corvane
