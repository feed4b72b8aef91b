#include "core/deckedit/DeckTextScanner.h"

#include "core/deckedit/ConfigYAMLEditError.h"
#include "core/deckedit/ConfigYAMLIndex.h"
#include "core/deckedit/DeckLines.h"
#include "core/yaml/Parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

// The scanner's lines are views: `text` must outlive it.
DeckTextScanner scannerOf(std::string_view text) { return DeckTextScanner(text); }

// A scanner whose multi-line scalars are already collected, as the index build does first.
DeckTextScanner collectedScannerOf(std::string_view text) {
    auto document = yaml::parse(text);
    EXPECT_TRUE(document.has_value()) << document.error().describe();
    DeckTextScanner scanner = scannerOf(text);
    scanner.collectScalarContent((*document)->root(), -1);
    return scanner;
}

template <class F>
std::optional<ConfigYAMLEditError> failureOf(F&& run) {
    try {
        run();
    } catch (const ConfigYAMLEditError& error) {
        return error;
    }
    return std::nullopt;
}

TEST(DeckTextScannerTest, SplitsAtLineFeedsOnlyAndCountsTextLines) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
        int textLineCount;
    };
    const Case cases[] = {
        {"a: 1\n", {"a: 1", ""}, 1},
        {"a: 1", {"a: 1"}, 1},
        {"", {""}, 0},
        {"a\r\nb\r\n", {"a\r", "b\r", ""}, 2},
        {"a\rb\n\n", {"a\rb", "", ""}, 2},
        {"a\xC2\x85"
         "b\xE2\x80\xA8"
         "c",
         {"a\xC2\x85"
          "b\xE2\x80\xA8"
          "c"},
         1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConfigYAMLIndex::lines(c.text), c.lines) << c.text;
        EXPECT_EQ(scannerOf(c.text).textLineCount(), c.textLineCount) << c.text;
    }
}

TEST(DeckTextScannerTest, MarkMapStartsAParserLineAtEveryBreakTheYAMLLayerCounts) {
    const std::string_view text =
        "a\r\nb\rc\xC2\x85"
        "d\n\xE2\x80\xA8"
        "e\xE2\x80\xA9\r";
    const MarkMap marks(text, DeckLines::lineStarts(text));
    const std::vector<Position> expected = {
        {0, 0},          // a (its CR LF adds nothing)
        {1, 0}, {1, 2},  // b, then c after the lone CR
        {1, 4},          // d after NEL
        {2, 0}, {2, 1},  // LS at the start of the line
        {2, 3},          // after PS
        {2, 4},          // a CR that ends the last line is a lone CR
    };
    EXPECT_EQ(marks.starts(), expected);
    EXPECT_EQ(marks.position({3, 2, 0}), (Position{1, 3}));
    EXPECT_EQ(marks.position({8, 1, 0}), (Position{2, 4}));
    EXPECT_EQ(marks.position({9, 1, 0}), std::nullopt);
    EXPECT_EQ(marks.position({0, 0, 0}), std::nullopt);
}

// Every node the YAML layer reads must land on the text's own character, whatever line break
// or byte-order mark comes before it.
TEST(DeckTextScannerTest, YAMLMarksAndTextPositionsAgreeOnEveryLineBreakKind) {
    struct Break {
        const char* name;
        std::string text;
        int linesAdded;
    };
    const Break breaks[] = {
        {"LF", "\n", 1},        {"CR LF", "\r\n", 1},      {"CR", "\r", 0},
        {"NEL", "\xC2\x85", 0}, {"LS", "\xE2\x80\xA8", 0}, {"PS", "\xE2\x80\xA9", 0},
    };
    for (const std::string& bom : {std::string(), std::string("\xEF\xBB\xBF")}) {
        for (const auto& lineBreak : breaks) {
            const std::string text = bom + "\xC3\xA9t\xC3\xA9: \"\xE2\x86\x92\"" + lineBreak.text + "\xC3\xBC: 2\n";
            auto document = yaml::parse(text);
            ASSERT_TRUE(document.has_value()) << lineBreak.name << ": " << document.error().describe();
            const auto pairs = (*document)->root().pairs();
            ASSERT_EQ(pairs.size(), 2u) << lineBreak.name;
            const DeckTextScanner scanner = scannerOf(text);

            const Position first = scanner.position(*pairs[0].key, "key");
            EXPECT_EQ(first, (Position{0, 0})) << lineBreak.name << " bom " << bom.size();
            EXPECT_EQ(scanner.character(first), U'\u00E9');
            EXPECT_EQ(scanner.character(scanner.position(*pairs[0].value, "value")), U'"');

            const Position second = scanner.position(*pairs[1].key, "key");
            EXPECT_EQ(second.line, lineBreak.linesAdded) << lineBreak.name;
            EXPECT_EQ(scanner.character(second), U'\u00FC') << lineBreak.name << " bom " << bom.size();
        }
    }
}

TEST(DeckTextScannerTest, ClassifiesLines) {
    struct Case {
        std::string line;
        bool blank;
        bool trivia;
        std::optional<int> commentColumn;
        bool spacesOnly;
        int leadingSpaces;
    };
    const Case cases[] = {
        {"", true, true, std::nullopt, true, 0},
        {"   ", true, true, std::nullopt, true, 3},
        {"  \r", true, true, std::nullopt, true, 2},
        {"  # note", false, true, 2, false, 2},
        {"#", false, true, 0, false, 0},
        // Indented with a tab: they trail what stands above them (below).
        {" \t ", false, false, std::nullopt, false, 1},
        {"\t# after a tab", false, false, std::nullopt, false, 0},
        // YAML reads these as two lines: content, whatever they hold.
        {"\r      ", false, false, std::nullopt, false, 0},
        {"   \r\r", false, false, std::nullopt, false, 3},
        {"  # note\xC2\x85  key: v", false, false, std::nullopt, false, 2},
        {"  # note\xE2\x80\xA8", false, false, std::nullopt, false, 2},
        {"  key: v", false, false, std::nullopt, false, 2},
        {"  - id: a # c", false, false, std::nullopt, false, 2},
    };
    for (const auto& c : cases) {
        // Followed by a deeper line, so that no line of spaces trails (below).
        const std::string text = c.line + "\n    deeper";
        const DeckTextScanner scanner = scannerOf(text);
        EXPECT_EQ(scanner.isBlank(0), c.blank) << '"' << c.line << '"';
        EXPECT_EQ(scanner.isTrivia(0), c.trivia) << '"' << c.line << '"';
        EXPECT_EQ(scanner.commentColumn(0), c.commentColumn) << '"' << c.line << '"';
        EXPECT_EQ(scanner.isSpacesOnly(0), c.spacesOnly) << '"' << c.line << '"';
        EXPECT_EQ(scanner.leadingSpaces(0), c.leadingSpaces) << '"' << c.line << '"';
    }
}

TEST(DeckTextScannerTest, OwnedStartTakesBlankLinesAndCommentsAtTheOwnersColumnOnly) {
    const DeckTextScanner scanner = scannerOf(
        "list:\n"                                // 0
        "  - id: a\n"                            // 1
        "    # deeper\n"                         // 2
        "\n"                                     // 3
        "  # at the dash\n"                      // 4
        "  - id: b\n"                            // 5
        "\n"                                     // 6
        "    # deeper, last\n"                   // 7
        "\n"                                     // 8
        "# top level\n"                          // 9
        "next: 1\n");                            // 10
    EXPECT_EQ(scanner.ownedStart(5, 2, 2), 3);   // the blank line and the comment at column 2
    EXPECT_EQ(scanner.ownedStart(5, 2, 4), 4);   // not above the floor
    EXPECT_EQ(scanner.ownedStart(5, 4, 0), 5);   // a comment at another column ends the run
    EXPECT_EQ(scanner.ownedStart(1, 2, 2), 1);   // line - 1 below the floor
    EXPECT_EQ(scanner.ownedStart(10, 0, 6), 8);  // up to the deeper comment of b

    EXPECT_EQ(scanner.contentEnd(5, 10), 6);
    EXPECT_EQ(scanner.contentEnd(5, 3), 6);  // never above line + 1
    // The deeper comment after the last item stays with it; the blank line after it does not.
    EXPECT_EQ(scanner.lastItemEnd(5, 2, 10), 8);
    // At the owner's own column a comment ends the scan.
    EXPECT_EQ(scanner.lastItemEnd(5, 4, 10), 6);
}

TEST(DeckTextScannerTest, LinesOfSpacesDeeperThanWhatFollowsTrailWhatStandsAbove) {
    const DeckTextScanner scanner = scannerOf(
        "a:\n"        // 0
        "  b: |\n"    // 1
        "        \n"  // 2: deeper than line 5: trails b
        "\n"          // 3
        "   \r\n"     // 4: trails as well
        "  c: 1\n"    // 5
        "  \n"        // 6: as deep as line 7: blank
        "  d: 2\n"    // 7
        "     \n");   // 8: nothing follows: trails d
    for (int line : {2, 4, 8}) {
        EXPECT_TRUE(scanner.isTrailingSpaces(line)) << line;
        EXPECT_FALSE(scanner.isBlank(line)) << line;
        EXPECT_FALSE(scanner.isTrivia(line)) << line;
    }
    for (int line : {0, 1, 3, 5, 6, 7}) EXPECT_FALSE(scanner.isTrailingSpaces(line)) << line;
    EXPECT_TRUE(scanner.isBlank(3));
    EXPECT_TRUE(scanner.isBlank(6));
    EXPECT_EQ(scanner.contentEnd(1, 5), 5);  // the lines of spaces stay with b
    EXPECT_EQ(scanner.ownedStart(5, 2, 2), 5);
    EXPECT_EQ(scanner.ownedStart(7, 2, 6), 6);
    EXPECT_EQ(scanner.lastItemEnd(7, 2, 9), 9);
}

TEST(DeckTextScannerTest, BlankAndCommentLinesIndentedWithATabTrailWhatStandsAbove) {
    const DeckTextScanner scanner = scannerOf(
        "a:\n"             // 0
        "  b: 1\n"         // 1
        "   \t\n"          // 2: shallower than line 4, trails b all the same
        "\n"               // 3
        "    c: 2\n"       // 4
        "     \t# note\n"  // 5: a comment after a tab trails c
        "  d: 3\n"         // 6
        "   \tmore\n");    // 7: content, as it was
    for (int line : {2, 5}) {
        EXPECT_TRUE(scanner.isTrailingSpaces(line)) << line;
        EXPECT_FALSE(scanner.isBlank(line)) << line;
        EXPECT_FALSE(scanner.isTrivia(line)) << line;
        EXPECT_EQ(scanner.commentColumn(line), std::nullopt) << line;
    }
    for (int line : {3, 7}) EXPECT_FALSE(scanner.isTrailingSpaces(line)) << line;
    EXPECT_TRUE(scanner.isBlank(3));
    EXPECT_EQ(scanner.contentEnd(1, 4), 3);  // the tab line stays with b, the empty line does not
    EXPECT_EQ(scanner.contentEnd(4, 6), 6);
}

TEST(DeckTextScannerTest, DocumentEndIsTheNextMarkerLine) {
    const DeckTextScanner scanner =
        scannerOf("a: 1\n---x\n...x\n---  \n--- # c\r\n...\r\n... \n...\t\n---\rb\n...\xE2\x80\xA8\n");
    EXPECT_EQ(scanner.documentEnd(0), 3);  // "---x" and "...x" are no markers
    EXPECT_EQ(scanner.documentEnd(3), 4);  // "--- # c" with its CR LF
    EXPECT_EQ(scanner.documentEnd(4), 5);
    EXPECT_EQ(scanner.documentEnd(5), 6);
    EXPECT_EQ(scanner.documentEnd(6), 7);  // a tab after the marker
    EXPECT_EQ(scanner.documentEnd(7), 8);  // a lone carriage return
    EXPECT_EQ(scanner.documentEnd(8), 9);  // a line separator
    EXPECT_EQ(scanner.documentEnd(9), 11);
}

TEST(DeckTextScannerTest, FindsADocumentMarkerWhereYAMLStartsALineInsideOne) {
    struct Case {
        std::string text;
        std::optional<int> line;
    };
    const std::vector<Case> cases = {
        {"a: 1\n  \r...\n", 1},
        {"a: 1\r---\n", 0},
        {"a: 1\n# c\xC2\x85--- x\n", 1},
        {"a\xE2\x80\xA8...\t\n", 0},
        {"a\xE2\x80\xA9...\r\n", 0},
        {"a: 1\n\r...", 1},
        {"\xC3\xBC\r\rb\r...\xE2\x80\xA8", 0},  // several breaks on a line, after a two-byte scalar
        {"\xEF\xBB\xBF\r...\n", 0},             // after a byte-order mark
        {"a: 1\r...x\n", std::nullopt},
        {"a: 1\r ...\n", std::nullopt},
        {"a: 1\r--\n", std::nullopt},
        {"a: 1\n...\n", std::nullopt},  // a line of its own: the document end finds it
        {"a: 1\r\n---\r\n", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scannerOf(c.text).innerDocumentMarkerLine(), c.line) << c.text;
    }
}

TEST(DeckTextScannerTest, DashColumnNeedsADashAndSpacesOnTheItemsFirstLine) {
    struct Case {
        std::string line;
        int column;
        std::optional<int> dash;
    };
    const Case cases[] = {
        {"- id: a", 2, 0},
        {"    - id: a", 6, 4},
        {"-    id: a", 5, 0},
        {"  -", 9, 2},                  // a column past the line's end walks from its end
        {"-\tid: a", 2, std::nullopt},  // a tab after the dash
        {"-id: a", 1, std::nullopt},    // the dash directly before the key
        {"x - id: a", 4, std::nullopt},
        {"    id: a", 4, std::nullopt},
        {"id: a", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string text = "first\n" + c.line + "\n";
        const DeckTextScanner scanner = scannerOf(text);
        const auto failure = failureOf([&] {
            EXPECT_EQ(scanner.dashColumn({1, c.column}, "An item in The list"), c.dash) << c.line;
        });
        if (c.dash) {
            EXPECT_FALSE(failure) << c.line;
        } else {
            ASSERT_TRUE(failure) << c.line;
            EXPECT_EQ(*failure, ConfigYAMLEditError::unsupportedLayout(
                                    "An item in The list (line 2) does not start with '- ' on its first line."));
        }
    }
}

TEST(DeckTextScannerTest, EmptyFlowRemainderAllowsSpacesAndAComment) {
    struct Case {
        std::string line;
        bool empty;
    };
    const Case cases[] = {
        {"k: []", true},    {"k: [ ]   # note", true}, {"k: []\r", true}, {"k: []#x", true}, {"k: [", false},
        {"k: [\t]", false}, {"k: [] x", false},        {"k: [a]", false}, {"k: []]", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scannerOf(c.line).isEmptyFlowRemainder({0, 3}, U']'), c.empty) << c.line;
    }
}

TEST(DeckTextScannerTest, BlockScalarsEndAsTheirIndicatorsSay) {
    const std::string text =
        "a: |+\n"     // 0
        "  kept\n"    // 1
        "\n"          // 2
        "\n"          // 3
        "b: |\n"      // 4
        "  body\n"    // 5
        "\n"          // 6
        "c: |-\n"     // 7
        "  body\n"    // 8
        "  \n"        // 9: spaces-only, not deeper than the indentation
        "d: |2\n"     // 10
        "    four\n"  // 11
        "e: >\n"      // 12
        "\n"          // 13
        "   deep\n"   // 14
        "  # text\n"  // 15
        "f: |\n";     // 16: nothing follows
    const DeckTextScanner scanner = scannerOf(text);
    EXPECT_EQ(scanner.blockScalarLastLine({0, 3}, 0), 3);
    EXPECT_EQ(scanner.blockScalarLastLine({4, 3}, 0), 5);
    EXPECT_EQ(scanner.blockScalarLastLine({7, 3}, 0), 8);
    EXPECT_EQ(scanner.blockScalarLastLine({10, 3}, 0), 11);
    EXPECT_EQ(scanner.blockScalarLastLine({12, 3}, 0), 14);  // indentation 3 from its first content line
    EXPECT_EQ(scanner.blockScalarLastLine({16, 3}, 0), 16);

    const DeckTextScanner collected = collectedScannerOf(text);
    for (int line : {1, 2, 3, 5, 8, 11, 13, 14}) EXPECT_TRUE(collected.isScalarContent(line)) << line;
    for (int line : {0, 4, 6, 7, 9, 10, 12, 15, 16}) EXPECT_FALSE(collected.isScalarContent(line)) << line;
}

TEST(DeckTextScannerTest, ScalarContentLinesAreNeverBlankOrComments) {
    const DeckTextScanner scanner = collectedScannerOf(
        "a: |\n"
        "  first\n"
        "\n"
        "  # not a comment\n"
        "  last\n"
        "b: 1\n");
    EXPECT_FALSE(scanner.isBlank(2));
    EXPECT_FALSE(scanner.isTrivia(2));
    EXPECT_FALSE(scanner.isTrivia(3));
    EXPECT_EQ(scanner.commentColumn(3), std::nullopt);
    EXPECT_EQ(scanner.contentEnd(0, 5), 5);
    EXPECT_EQ(scanner.ownedStart(5, 0, 1), 5);
}

TEST(DeckTextScannerTest, QuotedScalarsEndAtTheirUnescapedQuote) {
    const std::string text =
        "a: \"one\n"              // 0
        "  \\\"two\\\" 'x'\n"     // 1
        "  three\"\n"             // 2
        "b: 'it''s\n"             // 3
        "  more''\n"              // 4
        "  end'\n"                // 5
        "c: \"escaped break\\\n"  // 6
        "\"\n"                    // 7: the closing quote right after an escaped line break
        "d: 1\n";
    const DeckTextScanner scanner = scannerOf(text);
    EXPECT_EQ(scanner.quotedScalarLastLine({0, 3}, '"'), 2);
    EXPECT_EQ(scanner.quotedScalarLastLine({3, 3}, '\''), 5);
    EXPECT_EQ(scanner.quotedScalarLastLine({6, 3}, '"'), 7);

    const DeckTextScanner collected = collectedScannerOf(text);
    for (int line : {1, 2, 4, 5, 7}) EXPECT_TRUE(collected.isScalarContent(line)) << line;
    for (int line : {0, 3, 6, 8}) EXPECT_FALSE(collected.isScalarContent(line)) << line;

    EXPECT_EQ(failureOf([&] {
                  scanner.quotedScalarLastLine({8, 3}, '"');
              }),
              ConfigYAMLEditError::unsupportedLayout("Could not find the end of the quoted text at line 9."));
    EXPECT_EQ(failureOf([&] {
                  scannerOf("a: \"open\n").quotedScalarLastLine({0, 3}, '"');
              }),
              ConfigYAMLEditError::unsupportedLayout("Could not find the end of the quoted text at line 1."));
}

TEST(DeckTextScannerTest, ColumnsCountScalarsAndSkipALeadingByteOrderMark) {
    const std::string line =
        "\xEF\xBB\xBF"
        "\xC3\xA9-\xF0\x9F\x98\x80x";
    EXPECT_EQ(DeckLines::body(line, 0), "\xC3\xA9-\xF0\x9F\x98\x80x");
    EXPECT_EQ(DeckLines::body(line, 1), line);
    const std::string_view body = DeckLines::body(line, 0);
    EXPECT_EQ(DeckLines::scalarCount(body), 4u);
    EXPECT_EQ(DeckLines::scalarAt(body, 2), U'\U0001F600');
    EXPECT_EQ(DeckLines::scalarAt(body, 3), U'x');
    EXPECT_EQ(DeckLines::scalarAt(body, 4), std::nullopt);
    EXPECT_EQ(DeckLines::byteOffset(body, 4), body.size());
    EXPECT_EQ(DeckLines::byteOffset(body, 5), std::nullopt);
    // A broken sequence reads as one replacement scalar, as the UTF-8 reading does everywhere,
    // never past the text.
    EXPECT_EQ(DeckLines::scalarCount("\xE2\x82"), 1u);
    EXPECT_EQ(DeckLines::scalarAt("\xE2\x82", 0), U'\uFFFD');
    EXPECT_EQ(DeckLines::scalarAt("\xE2\x82", 1), std::nullopt);
}

}  // namespace
}  // namespace corvane
