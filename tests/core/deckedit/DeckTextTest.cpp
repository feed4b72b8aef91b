// The deck text as pieces of shared buffers: every question asked of it must answer as the same
// text in one string would, however many edits made it.

#include "core/deckedit/DeckLines.h"
#include "core/deckedit/DeckText.h"
#include "core/model/CommonPrefix.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace corvane {
namespace {

// A line feed goes between lines and none after the last, so {"a", ""} gives "a\n", and both {}
// and {""} give the empty string.
std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

// Everything the text answers, against the same bytes in one string.
void expectReadsAs(const DeckText& text, const std::string& expected) {
    // A fatal check leaves only this helper, not the test that called it. The edit loop wraps its
    // calls in ASSERT_NO_FATAL_FAILURE so that it stops there instead of editing on.
    ASSERT_EQ(text.size(), expected.size());
    EXPECT_EQ(text.str(), expected);
    EXPECT_TRUE(text == expected);
    const std::vector<std::string> lines = DeckLines::split(expected);
    ASSERT_EQ(text.lineCount(), static_cast<int>(lines.size()));
    std::size_t start = 0;
    for (int line = 0; line < text.lineCount(); ++line) {
        EXPECT_EQ(text.line(line), lines[static_cast<std::size_t>(line)]) << "line " << line;
        EXPECT_EQ(text.lineStart(line), start) << "line " << line;
        for (std::size_t offset = start; offset <= start + lines[static_cast<std::size_t>(line)].size(); ++offset) {
            if (offset < expected.size() || line == text.lineCount() - 1) {
                EXPECT_EQ(text.lineAt(offset), line) << "offset " << offset;
            }
        }
        // The 1 is the line feed alone, so in a CR LF text the carriage return has to count as
        // part of the line.
        start += lines[static_cast<std::size_t>(line)].size() + 1;
    }
    std::string pieces;
    for (std::string_view piece : text.pieces()) pieces += piece;
    EXPECT_EQ(pieces, expected);
    // Windows of 7 bytes every 3 bytes overlap, so some of them run across the borders between
    // pieces. At the very end the window is empty, and an empty string must be held there too.
    for (std::size_t offset = 0; offset <= expected.size(); offset += 3) {
        const std::string_view rest = std::string_view(expected).substr(offset, 7);
        EXPECT_TRUE(text.holdsAt(offset, rest));
        if (!rest.empty()) {
            std::string other(rest);
            // Only the last byte is changed, so a comparison that stops early, for instance at the
            // end of a piece, would answer true here.
            other.back() = other.back() == 'x' ? 'y' : 'x';
            EXPECT_FALSE(text.holdsAt(offset, other));
        }
    }
    EXPECT_FALSE(text.holdsAt(expected.size(), "x"));
}

TEST(DeckTextTest, ReadsLikeItsStringWhateverItsEnd) {
    for (const std::string text : {"", "\n", "a", "a\n", "a\nb", "a\nb\n", "\n\n", "é\r\n# c\r\n  x: 1\r\n"}) {
        SCOPED_TRACE(text);
        expectReadsAs(DeckText(text), text);
        expectReadsAs(DeckText(text).joined(), text);
    }
}

TEST(DeckTextTest, EditsOfLinesReadLikeTheLinesJoined) {
    // Random replacements of runs of lines, each on the text the one before made: the text
    // keeps the pieces it left alone and reads as the joined lines do.
    std::mt19937 random(7);
    std::vector<std::string> lines = DeckLines::split("pages:\n  - id: a\n    buttons: []\n  - id: b\n");
    DeckText text(joinedLines(lines));
    int written = 0;
    for (int edit = 0; edit < 400; ++edit) {
        const auto count = static_cast<int>(lines.size());
        // The start may equal the line count, which appends after the last line. The end is at
        // most two lines further and is cut off at the count, so with 0 to 2 new lines an edit can
        // be an insertion, a deletion, a replacement or nothing.
        const int first = static_cast<int>(random() % static_cast<unsigned>(count + 1));
        const int end = std::min(count, first + static_cast<int>(random() % 3));
        std::vector<std::string> replacement;
        for (unsigned i = random() % 3; i > 0; --i) replacement.push_back("line " + std::to_string(++written));
        if (random() % 5 == 0 && !replacement.empty()) replacement.back().clear();

        const DeckText before = text;
        // The replacement strings die at the end of each turn while the text lives on, so the text
        // must hold their characters itself.
        text = text.replacingLines(first, end, {replacement.begin(), replacement.end()});
        lines.erase(lines.begin() + first, lines.begin() + end);
        lines.insert(lines.begin() + first, replacement.begin(), replacement.end());
        // Joining no lines gives the empty text, which is one empty line.
        if (lines.empty()) lines.emplace_back();
        const std::string expected = joinedLines(lines);
        ASSERT_NO_FATAL_FAILURE(expectReadsAs(text, expected)) << "after edit " << edit;

        const std::string old = before.str();
        EXPECT_EQ(text.commonPrefix(before), commonPrefix(expected, old));
        // The DeckText version gets the limit 5 even when the old text is shorter, while the plain
        // one gets it already cut to the old size.
        EXPECT_EQ(text.commonSuffix(before, 5), commonSuffix(expected, old, std::min<std::size_t>(5, old.size())));
        EXPECT_EQ(text.commonSuffix(before, old.size()), commonSuffix(expected, old));
        EXPECT_EQ(text == before, expected == old);
        // Every fiftieth turn the edits go on from a text in one buffer, so later edits cut up a
        // fresh whole as well as a long row of pieces.
        if (edit % 50 == 0) {
            ASSERT_NO_FATAL_FAILURE(expectReadsAs(text.joined(), expected));
            text = text.joined();
        }
    }
}

TEST(DeckTextTest, AnEditKeepsTheBuffersItLeftAloneAndAnUndoJoinsTheirPiecesAgain) {
    auto original = std::make_shared<const std::string>("a: 1\nb: 2\nc: 3\nd: 4\n");
    const DeckText text(original);
    EXPECT_EQ(text.wholeBuffer(), original);

    const DeckText edited = text.replacingLines(1, 2, {"b: 20"});
    const std::vector<std::string_view> pieces = edited.pieces();
    ASSERT_EQ(pieces.size(), 3U);
    EXPECT_EQ(pieces[0].data(), original->data()) << "the lines before the edit were copied";
    EXPECT_EQ(pieces[2].data(), original->data() + 10) << "the lines after the edit were copied";
    EXPECT_EQ(pieces[1], "b: 20\n");
    EXPECT_EQ(edited.wholeBuffer(), nullptr);
    // The texts share "a: 1\nb: 2", 9 bytes, and from the end "\nc: 3\nd: 4\n", 11 bytes. The
    // limit of 100 is larger than either text and cuts nothing off.
    EXPECT_EQ(edited.commonPrefix(text), 9U);
    EXPECT_EQ(edited.commonSuffix(text, 100), 11U);

    const DeckText taken = edited.replacingLines(1, 2, {});
    EXPECT_EQ(taken.pieceCount(), 2U);
    EXPECT_EQ(taken, std::string_view("a: 1\nc: 3\nd: 4\n"));
    EXPECT_EQ(text.replacingLines(2, 2, {}).pieceCount(), 1U) << "neighbours in one buffer were left apart";

    const DeckText joined = edited.joined();
    EXPECT_EQ(joined.pieceCount(), 1U);
    EXPECT_NE(joined.wholeBuffer(), nullptr);
    EXPECT_EQ(joined, edited);
    EXPECT_TRUE(joined.isSameAs(joined.joined()));
}

}  // namespace
}  // namespace corvane
