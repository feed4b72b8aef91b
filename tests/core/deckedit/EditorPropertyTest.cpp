// Random edit sequences (fixed seeds unless seedBase says otherwise). On a commented deck,
// after every edit the text decodes to exactly the deck the edit operation applier expects, and every line outside the
// edited items is the same as before. On the decks of the layouts that need care, every edit writes exactly the
// intended deck or is refused.

#include "EditorTestSupport.h"
#include "RandomEdits.h"

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "core/deckedit/ChromeRowProvisioner.h"
#include "core/deckedit/ConfigYAMLIndex.h"
#include "core/editing/EditOperationApplier.h"
#include "core/model/Config.h"
#include "core/yaml/Parser.h"

#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace editor_test;
using Index = ConfigYAMLIndex;

// The text's lines without those in `range`, with "[]" written or not after a list key read alike.
std::vector<std::string> linesOutside(const Index& index, std::optional<LineRange> range) {
    std::vector<std::string> lines;
    for (int i = 0; i < index.lineCount(); ++i) {
        if (range && range->contains(i)) continue;
        std::string line(index.line(i));
        if (const auto at = line.find(" []"); at != std::string::npos) line.erase(at, 3);
        lines.push_back(std::move(line));
    }
    return lines;
}

// The item an operation works on, and its lines before and after the edit.
std::optional<LineRange> editedRange(const EditOperation& operation, const Index& index, bool before) {
    struct Visitor {
        const Index& index;
        bool before;
        std::optional<LineRange> operator()(const EditOperation::Insert& insert) const {
            if (before) return std::nullopt;
            return index.item(insert.item.kind(), insert.item.id())->ownedRange;
        }
        std::optional<LineRange> operator()(const EditOperation::Update& update) const {
            return index.item(update.target.kind, update.target.id)->range;
        }
        std::optional<LineRange> operator()(const EditOperation::Move& move) const {
            return index.item(move.target.kind, move.target.id)->ownedRange;
        }
        std::optional<LineRange> operator()(const EditOperation::Delete& deletion) const {
            if (!before) return std::nullopt;
            return index.item(deletion.target.kind, deletion.target.id)->ownedRange;
        }
    };
    return std::visit(Visitor{index, before}, operation.value);
}

void runSequence(const std::string& lineEnding, std::uint32_t seed, int steps) {
    std::string text = withLineEnding(fixture("commented_deck.yaml"), lineEnding);
    Config deck = decodedDeck(text);
    RandomEdits edits(seed);
    int applied = 0;
    for (int step = 0; step < steps; ++step) {
        const EditOperation operation = edits.next(deck);
        SCOPED_TRACE("step " + std::to_string(step) + ": " + coding_test::jsonText(codec::encodeJSON(operation)));
        auto expectedPages = EditOperationApplier::apply({operation}, deck.pages);
        auto result = edited(text, operation);
        if (!expectedPages) {
            // The applier is the gate of a checked write; the text edit may refuse as well or not.
            if (!result) {
                EXPECT_NE(result.error().rejection(), nullptr) << result.error().describe();
            }
            continue;
        }
        ASSERT_TRUE(result.has_value()) << result.error().describe() << "\n" << text;
        ++applied;

        Config expected = deck;
        expected.pages = std::move(*expectedPages);
        const Config actual = decodedDeck(*result);
        ASSERT_EQ(actual, expected) << *result;

        const Index before = indexOf(text);
        const Index after = indexOf(*result);
        EXPECT_EQ(linesOutside(before, editedRange(operation, before, true)),
                  linesOutside(after, editedRange(operation, after, false)))
            << "before:\n"
            << text << "\nafter:\n"
            << *result;
        if (lineEnding == "\r\n") {
            const std::vector<std::string> lines = Index::lines(*result);
            for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_TRUE(lines[i].ends_with('\r')) << i;
        }
        text = *result;
        deck = actual;
    }
    // The sequence exercised the editor, not only the applier's refusals.
    EXPECT_GT(applied, steps / 2);
}

TEST(EditorProperty, RandomEditSequencesKeepUntouchedLinesAndDecodeAsTheApplierExpects) {
    for (std::uint32_t seed = seedBase() + 1; seed <= seedBase() + 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        runSequence("\n", seed, 60);
    }
}

// Random edits with varied texts on the decks of the layouts that need care, in every line-ending
// variant: the edited text decodes to exactly the deck the edits intend, or the editor refuses.
void runLayoutSequence(const std::string& deckName, const std::string& lineEnding, bool endsWithLineBreak,
                       std::uint32_t seed, int steps) {
    std::string text = withLineEnding(layoutFixture(deckName), lineEnding);
    if (!endsWithLineBreak) text = withoutFinalLineBreak(std::move(text));
    Config deck = decodedDeck(text);
    RandomEdits edits(seed, RandomEdits::Texts::varied);
    const ChromeRowProvisioner provisioner;
    int applied = 0;
    for (int step = 0; step < steps; ++step) {
        const EditOperation operation = edits.next(deck);
        SCOPED_TRACE("step " + std::to_string(step) + ": " + toJSONText(codec::encodeJSON(operation)).value());
        const std::vector<ConfigDocumentEdit> documentEdits = expandedEdits(deck, {operation}, {&provisioner});
        const auto expected = intendedDeck(deck, documentEdits);
        if (!expected) continue;
        auto result = edited(text, documentEdits);
        if (!result) {
            // Only layouts the editor cannot change exactly are refused.
            EXPECT_NE(result.error().editError(), nullptr) << result.error().describe();
            continue;
        }
        ++applied;
        ASSERT_EQ(decodedDeck(*result), *expected) << "before:\n" << text << "\nafter:\n" << *result;
        text = *result;
        deck = *expected;
    }
    EXPECT_GT(applied, steps / 4);
}

TEST(EditorProperty, RandomEditsOnLayoutDecksWriteTheIntendedDeckOrAreRefused) {
    for (const std::string deckName : {"end_block.yaml", "deep_comment.yaml", "merge_keys.yaml", "scalar_anchor.yaml",
                                       "aliased_section_order.yaml", "block_properties.yaml", "line_comment.yaml"}) {
        for (const std::string lineEnding : {"\n", "\r\n"}) {
            for (const bool endsWithLineBreak : {true, false}) {
                SCOPED_TRACE(deckName + (lineEnding == "\n" ? " LF" : " CRLF") +
                             (endsWithLineBreak ? "" : " without a final line break"));
                for (std::uint32_t seed = seedBase() + 1; seed <= seedBase() + 2; ++seed) {
                    SCOPED_TRACE("seed " + std::to_string(seed));
                    runLayoutSequence(deckName, lineEnding, endsWithLineBreak, seed, 30);
                }
            }
        }
    }
}

TEST(EditorProperty, RandomEditSequencesOnACRLFDeck) {
    for (std::uint32_t seed = seedBase() + 101; seed <= seedBase() + 106; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        runSequence("\r\n", seed, 60);
    }
}

}  // namespace
}  // namespace corvane
