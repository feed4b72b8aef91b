/*
 * Checks how failed parses are reported, both as data and as the sentence shown to a reader. The
 * first test feeds broken texts to parse and compares kind, problem and position; the second fills
 * YAMLError by hand, so it covers kinds that parsing alone need not produce. The last two go from
 * text to sentence for duplicate keys and for a second document.
 */
#include "core/yaml/Parser.h"
#include "core/yaml/YAMLError.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::yaml {
namespace {

TEST(YAMLErrors, LibyamlFailuresKeepTheirKindProblemAndPosition) {
    struct Case {
        const char* name;
        std::string text;
        YAMLError::Kind kind;
        const char* problem;
        std::optional<Mark> mark;
        std::optional<std::size_t> offset;
    };
    // Reader failures carry a byte offset and no mark, scanner and parser failures a mark and no
    // offset. Bytes include a byte-order mark and count é as two: in the second case 3 + 2 + 2
    // gives 7. The UTF-16 literal is split because "a" is a hex digit and would otherwise join the
    // escape before it.
    const Case cases[] = {
        {"invalid UTF-8", "a: \xFF", YAMLError::Kind::Reader, "invalid leading UTF-8 octet", {}, 3},
        {"invalid UTF-8 after a byte-order mark and wide characters",
         "\xEF\xBB\xBFé: \xC3",
         YAMLError::Kind::Reader,
         "incomplete UTF-8 octet sequence",
         {},
         7},
        {"a UTF-16 byte-order mark is not UTF-8",
         "\xFF\xFE"
         "a",
         YAMLError::Kind::Reader,
         "invalid leading UTF-8 octet",
         {},
         0},
        {"control character", "a: b\x01", YAMLError::Kind::Reader, "control characters are not allowed", {}, 4},
        {"mapping value in a plain scalar",
         "a: b: c",
         YAMLError::Kind::Scanner,
         "mapping values are not allowed in this context",
         Mark{1, 5, 4},
         {}},
        {"tab indentation",
         "a:\n\t- b",
         YAMLError::Kind::Scanner,
         "found character that cannot start any token",
         Mark{2, 1, 3},
         {}},
        {"unterminated quote after wide characters",
         "é: 'x",
         YAMLError::Kind::Scanner,
         "found unexpected end of stream",
         Mark{1, 6, 6},
         {}},
        {"unclosed flow sequence",
         "a: [b, c\nd: e\n",
         YAMLError::Kind::Parser,
         "did not find expected ',' or ']'",
         Mark{2, 2, 10},
         {}},
        {"sequence entry after a mapping",
         "a: b\n- c\n",
         YAMLError::Kind::Parser,
         "did not find expected key",
         Mark{2, 1, 5},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = parse(c.text);
        ASSERT_FALSE(document);
        const YAMLError& error = document.error();
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_EQ(error.problem, c.problem);
        // Compared as optionals, so a position that should be absent fails the test as surely as a
        // wrong one.
        EXPECT_EQ(error.problemMark, c.mark);
        EXPECT_EQ(error.offset, c.offset);
    }
}

TEST(YAMLErrors, DescribeGivesOneSentencePerKind) {
    const auto error = [](YAMLError::Kind kind) {
        YAMLError e;
        e.kind = kind;
        e.problem = "the problem";
        return e;
    };
    // A missing position is simply left out of the sentence, so describe() also works before an
    // offset is set.
    YAMLError reader = error(YAMLError::Kind::Reader);
    EXPECT_EQ(reader.describe(), "YAML reading error: the problem");
    reader.offset = 17;
    EXPECT_EQ(reader.describe(), "YAML reading error at offset 17: the problem");

    YAMLError scanner = error(YAMLError::Kind::Scanner);
    scanner.problemMark = Mark{3, 14, 40};
    EXPECT_EQ(scanner.describe(), "YAML syntax error at line 3, column 14: the problem");
    YAMLError parser = error(YAMLError::Kind::Parser);
    parser.problemMark = Mark{1, 2, 1};
    EXPECT_EQ(parser.describe(), "YAML structure error at line 1, column 2: the problem");
    YAMLError composer = error(YAMLError::Kind::Composer);
    composer.problemMark = Mark{12, 1, 99};
    EXPECT_EQ(composer.describe(), "YAML composition error at line 12, column 1: the problem");

    EXPECT_EQ(error(YAMLError::Kind::Writer).describe(), "YAML writer error: the problem");
    EXPECT_EQ(error(YAMLError::Kind::Emitter).describe(), "YAML emitter error: the problem");
    EXPECT_EQ(error(YAMLError::Kind::Representer).describe(), "YAML representer error: the problem");
    // These two kinds have a fixed sentence: the problem text set by the lambda does not appear in
    // it.
    EXPECT_EQ(error(YAMLError::Kind::Unspecified).describe(), "YAML error occurred");
    EXPECT_EQ(error(YAMLError::Kind::Memory).describe(), "YAML memory error occurred");

    YAMLError decoding = error(YAMLError::Kind::Decoding);
    // This kind names the encoding in place of the problem.
    decoding.encoding = "UTF-8";
    EXPECT_EQ(decoding.describe(), "YAML data could not be decoded using encoding: UTF-8");
}

TEST(YAMLErrors, DuplicateKeysNameTheScalarKeysOrCountTheOthers) {
    auto scalars = parse("id: 1\nlabel: a\nid: 2\nlabel: b\n");
    ASSERT_FALSE(scalars);
    // Parsing does not stop at the first repeated key: both are gathered into one error, in the
    // order of the text, each named once.
    EXPECT_EQ(scalars.error().describe(), "Duplicate keys in YAML: 'id', 'label'");

    // Collection keys are equal by content, although each is written out separately. Having no
    // scalar to name, they are counted: two keys written twice each give 2, not 4.
    auto collections = parse("? [a]\n: 1\n? [a]\n: 2\n? {b: c}\n: 3\n? {b: c}\n: 4\n");
    ASSERT_FALSE(collections);
    EXPECT_EQ(collections.error().describe(), "Duplicate keys found in YAML mapping (found 2 duplicates)");
}

TEST(YAMLErrors, ASecondDocumentReadsAsACompositionError) {
    auto document = parse("version: 1\n---\nversion: 2\n");
    ASSERT_FALSE(document);
    // The position is that of the second document's start marker, not of its first key.
    EXPECT_EQ(document.error().describe(), "YAML composition error at line 2, column 1: but found another document");
}

}  // namespace
}  // namespace corvane::yaml
