/*
 * Checks the positions the parser records against a second count made straight from the text.
 * sampleText builds a deck-like document for one kind of line break, with or without a byte-order
 * mark, collect flattens the parsed tree, and referenceMark recounts line and column from a node's
 * byte offset. The recount takes that offset as given, so a last test pins literal lines, columns
 * and bytes.
 */
#include "core/yaml/Parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::yaml {
namespace {

constexpr std::string_view bom = "\xEF\xBB\xBF";

// Line and column of a byte offset, counted the way the deck editor counts them: breaks
// are LF, CR LF (one break), a lone CR, NEL, LS and PS; columns count characters; a
// leading byte-order mark is not counted.
Mark referenceMark(std::string_view text, std::size_t offset) {
    std::size_t at = text.starts_with(bom) ? bom.size() : 0;
    Mark mark{1, 1, offset};
    // The offset must fall on a character boundary of well-formed text: each step jumps by the
    // length the lead byte announces, without looking at continuation bytes.
    while (at < offset) {
        const auto byte = static_cast<unsigned char>(text[at]);
        std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        const std::string_view character = text.substr(at, length);
        bool lineBreak = character == "\n" || character == "\xC2\x85" || character == "\xE2\x80\xA8" ||
                         character == "\xE2\x80\xA9" || character == "\r";
        // Widened only after the comparison above has seen the CR alone, so CR LF advances two
        // bytes but adds one line.
        if (character == "\r" && text.substr(at + 1, 1) == "\n") length = 2;
        at += length;
        if (lineBreak) {
            ++mark.line;
            mark.column = 1;
        } else {
            ++mark.column;
        }
    }
    return mark;
}

void collect(const Node& node, std::vector<const Node*>& nodes) {
    nodes.push_back(&node);
    for (const Pair& pair : node.writtenPairs()) {
        collect(*pair.key, nodes);
        collect(*pair.value, nodes);
    }
    for (const Node* item : node.items()) collect(*item, nodes);
}

struct BreakKind {
    const char* name;
    std::string_view text;
};

const BreakKind breakKinds[] = {
    {"LF", "\n"}, {"CR LF", "\r\n"}, {"CR", "\r"}, {"NEL", "\xC2\x85"}, {"LS", "\xE2\x80\xA8"}, {"PS", "\xE2\x80\xA9"},
};

// A deck-like text whose lines end with `lineBreak`, with wide characters before, inside
// and after the nodes.
std::string sampleText(std::string_view lineBreak, bool withBom) {
    const std::vector<std::string> lines{
        "# déjà vu ✓",
        "pages:",
        "  - id: café",
        "    label: \"😀 Smile\"",
        "    tags: [ünï, 'cödé', x]",
        "    note: 'wide ✓ text'",
        "  - id: second",
        "    buttons: {a: é, b: 😀}",
    };
    std::string text = withBom ? std::string(bom) : std::string();
    for (const std::string& line : lines) {
        text += line;
        text += lineBreak;
    }
    return text;
}

TEST(YAMLMarks, EveryNodeAgreesWithReferenceCountingForEveryBreakKind) {
    for (const BreakKind& kind : breakKinds) {
        for (bool withBom : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (withBom ? " with BOM" : ""));
            const std::string text = sampleText(kind.text, withBom);
            auto document = parse(text);
            ASSERT_TRUE(document) << document.error().describe();
            std::vector<const Node*> nodes;
            collect((*document)->root(), nodes);
            // Keeps the loop below from passing on a short list: the root, the key pages and its
            // sequence make 3, the first entry 12 and the second 9.
            ASSERT_EQ(nodes.size(), 24u);
            for (const Node* node : nodes) {
                EXPECT_EQ(node->start(), referenceMark(text, node->start().offset)) << node->scalar();
                if (node->isScalar() && node->scalarStyle() == ScalarStyle::Plain) {
                    // Holds because the sample's plain scalars each sit on one line, so value and
                    // source are the same bytes; quoted ones differ by their quotes.
                    EXPECT_EQ(text.substr(node->start().offset, node->scalar().size()), node->scalar());
                    EXPECT_EQ(node->endOffset(), node->start().offset + node->scalar().size()) << node->scalar();
                }
            }
        }
    }
}

TEST(YAMLMarks, StartsAtTheExpectedLinesColumnsAndBytes) {
    // The byte-order mark takes bytes 0 to 2 and é bytes 3 and 4, which puts the bracket at byte 7
    // but column 4; CR LF takes bytes 19 and 20, so the second line starts at 21.
    const std::string text = std::string(bom) + "é: [ü, \"😀\"]\r\nnext:\n  - |\n    x\n  - &a {k: v}\n  - *a\n";
    auto document = parse(text);
    ASSERT_TRUE(document) << document.error().describe();
    const Node& root = (*document)->root();

    const Node* list = root.writtenPairs()[0].value;
    EXPECT_EQ(root.writtenPairs()[0].key->start(), (Mark{1, 1, 3}));
    EXPECT_EQ(list->start(), (Mark{1, 4, 7}));
    EXPECT_EQ(list->items()[0]->start(), (Mark{1, 5, 8}));
    EXPECT_EQ(list->items()[0]->endOffset(), 10u);
    EXPECT_EQ(list->items()[1]->start(), (Mark{1, 8, 12}));
    EXPECT_EQ(list->items()[1]->endOffset(), 18u);

    const Node* next = root.find("next");
    EXPECT_EQ(next->start(), (Mark{3, 3, 29}));              // a block sequence at its first "-"
    EXPECT_EQ(next->items()[0]->start(), (Mark{3, 5, 31}));  // a block scalar at its indicator
    EXPECT_EQ(next->items()[1]->start(), (Mark{5, 5, 43}));  // an anchored node at its anchor
    EXPECT_EQ(next->items()[2]->start(), (Mark{6, 5, 57}));
}

}  // namespace
}  // namespace corvane::yaml
