/*
 * Tests that node trees are written as YAML text that reads back as the same tree. Trees come from
 * DocumentBuilder, whose finish turns the nodes made so far into a document, or from parsed text;
 * emitted writes them and parsed reads the result again. The tests fix when a text needs quotes,
 * which style is chosen, how keys are sorted and what survives the round trip. Unless told
 * otherwise, emit checks its own output by reading it back, so a tree whose text would change
 * meaning is refused.
 */
#include "core/yaml/Emitter.h"
#include "core/yaml/Parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::yaml {
namespace {

// A refusal is recorded without stopping the test, and the empty string returned then lets the
// caller's own comparison fail too. The default options keep the read-back check on.
std::string emitted(const Node& root, const EmitOptions& options = {}) {
    auto text = emit(root, options);
    EXPECT_TRUE(text.has_value()) << (text ? "" : text.error().describe());
    return text ? *text : std::string();
}

DocumentPtr parsed(std::string_view text) {
    auto document = parse(text);
    EXPECT_TRUE(document.has_value()) << (document ? "" : document.error().describe()) << "\n" << text;
    return document ? *document : nullptr;
}

TEST(YAMLPlainScalarNeedsQuotes, TextsThatReadAsAnotherType) {
    // A type in either YAML version is enough to need quotes: yes, 1:20 and 0b1010 have one in
    // 1.1, and 0o17 in 1.2.
    const char* typed[] = {
        // null
        "",
        "~",
        "null",
        "Null",
        "NULL",
        // booleans, YAML 1.1 and 1.2
        "y",
        "Y",
        "yes",
        "Yes",
        "YES",
        "n",
        "N",
        "no",
        "No",
        "NO",
        "true",
        "True",
        "TRUE",
        "false",
        "False",
        "FALSE",
        "on",
        "On",
        "ON",
        "off",
        "Off",
        "OFF",
        // integers
        "0",
        "123",
        "-17",
        "+5",
        "0777",
        "0x1F",
        "0X1f",
        "0o17",
        "0b1010",
        "-0b11",
        "1_000",
        "+1_000_000",
        // sexagesimal
        "1:20",
        "190:20:30",
        "-1:30.5",
        // floats
        "1.5",
        ".5",
        "1.",
        "-1.5e3",
        "1e3",
        "1E-3",
        "6.8523015e+5",
        "1_000.5",
        ".inf",
        "-.Inf",
        "+.INF",
        ".nan",
        ".NaN",
        ".NAN",
        // timestamps
        "2001-12-14",
        "2002-1-2",
        "2001-12-14t21:59:43.10-05:00",
        "2001-12-14 21:59:43.10 -5",
        "2001-12-14T21:59:43Z",
        // merge and value keys
        "<<",
        "=",
    };
    for (const char* text : typed) EXPECT_TRUE(plainScalarNeedsQuotes(text)) << "'" << text << "'";

    // Near misses are texts: NaN lacks its dot, 2001-12 has no day and 2 is no binary digit in
    // 0b2. The function judges type alone, not syntax: #FF8800 would start a comment if written
    // plain, yet the answer is false, so the emitter has to deal with such texts separately.
    const char* texts[] = {
        "hello",      "yes please", "True story", "nulls", "none", "NaN", "Infinity", "inf",
        "0x",         "0xZZ",       "0b",         "0b2",   "e3",   "1e",  "12ab",     "v1.2",
        "1 000",      "-",          "+",          ".",     "_",    "1:a", "on-call",  "2001-12-14 is a date",
        "2001-12",    "cmd+z",      "#FF8800",    "<",     "==",   "<<<", "~~",       "Yes!",
        "1.0.0-beta",
    };
    for (const char* text : texts) EXPECT_FALSE(plainScalarNeedsQuotes(text)) << "'" << text << "'";
}

// Texts that tempt an emitter into writing something that reads back differently.
const std::vector<std::string>& trickyTexts() {
    // Carriage returns, U+0085, U+2028 and U+2029 are line breaks in YAML 1.1, so a reader may
    // normalize them when they are written raw rather than escaped.
    static const std::vector<std::string> texts{
        "true",
        "123",
        "~",
        "",
        "yes",
        "No",
        "0x1F",
        "1e3",
        ".inf",
        "1:20",
        "2001-12-14",
        "<<",
        "=",
        " leading space",
        "trailing space ",
        "  both  ",
        " ",
        "- a",
        "a: b",
        "#x",
        "key:",
        "? q",
        "[brackets]",
        "{braces}",
        "&anchor",
        "*alias",
        "!tag",
        "%percent",
        "@at",
        "`tick",
        "|pipe",
        ">gt",
        ", comma",
        "---",
        "...",
        "a #comment",
        "url: http://x/y?z=1#f",
        "'single'",
        "\"double\"",
        "quote ' and \" both",
        "back\\slash",
        "multi\nline",
        "ends with newline\n",
        "two trailing\n\n",
        "\nstarts with newline",
        "\n",
        "line one  \nline two\n",
        "  indented first\nsecond",
        "a\n  b\n    c",
        "😀",
        "😀 emoji first",
        "emoji last 🚀",
        "naïve café ✓",
        "日本語のテキスト",
        "mixed 😀\nlines ✓\n",
        "tab\there",
        "\ttab first",
        "tab last\t",
        "control\x01char",
        "bell\x07",
        "escape\x1B[0m",
        "del\x7F",
        "cr\r\nlf",
        "lone\rcr",
        "trailing cr\r",
        "nel\xC2\x85x",
        "ls\xE2\x80\xA8x",
        "ps\xE2\x80\xA9x",
        "nbsp\xC2\xA0x",
        "bom\xEF\xBB\xBFinside",
        "private \xEE\x80\x80 use and 😀",
        std::string(600, 'w') + " a very long line without breaks",
    };
    return texts;
}

TEST(YAMLEmitter, TrickyTextsRoundTripAsTextsInEveryPosition) {
    for (const std::string& text : trickyTexts()) {
        SCOPED_TRACE("'" + text + "'");
        DocumentBuilder builder;
        // The text is tried as key, mapping value, block item and flow item because the rules
        // differ: in a flow sequence, for instance, a comma or bracket would end a plain item
        // early.
        const Node* scalar = builder.scalar(text);
        const Node* other = builder.scalar("value");
        const Node* root =
            builder.mapping({{scalar, other},
                             {builder.scalar("k"), scalar},
                             {builder.scalar("list"), builder.sequence({scalar, scalar})},
                             {builder.scalar("flow"), builder.sequence({scalar}, CollectionStyle::Flow)}});
        auto document = builder.finish(root);
        const std::string output = emitted(document->root());
        auto readBack = parsed(output);
        ASSERT_TRUE(readBack);
        const Node& back = readBack->root();
        ASSERT_EQ(back.writtenPairs().size(), 4u) << output;
        // The key is taken by position, since finding it by its text would presuppose what is
        // being tested.
        const Node* readScalars[] = {back.writtenPairs()[0].key, back.find("k"), back.find("list")->items()[1],
                                     back.find("flow")->items()[0]};
        for (const Node* read : readScalars) {
            EXPECT_EQ(read->scalar(), text) << output;
            // Equal text is not enough: scalar gives the characters without their type, so the
            // text true would match even if written plain and read by others as a boolean. The
            // style shows that it was quoted.
            if (plainScalarNeedsQuotes(text)) {
                EXPECT_NE(read->scalarStyle(), ScalarStyle::Plain) << output;
            }
        }
    }
}

TEST(YAMLEmitter, KeepsUnicodeAsWritten) {
    DocumentBuilder builder;
    auto document = builder.finish(
        builder.sequence({builder.scalar("😀 Smile"), builder.scalar("naïve café"), builder.scalar("🚀\n✓ done\n")}));
    EXPECT_EQ(emitted(document->root()), "- 😀 Smile\n- naïve café\n- |\n  🚀\n  ✓ done\n");
}

TEST(YAMLEmitter, ChoosesStyles) {
    struct Case {
        const char* text;
        ScalarStyle style;
        const char* output;
    };
    // With Any, the emitter treats the content as text and quotes 123, while Plain leaves it bare,
    // to be read as a number. Plain is only a wish, though: a: b would read as a mapping and gets
    // quotes. A text ending in a newline is written with |, one without with |-, which strips the
    // newline the block would otherwise add. Tabs and carriage returns take the escapes of double
    // quotes.
    const Case cases[] = {
        {"hello", ScalarStyle::Any, "hello\n"},
        {"hello", ScalarStyle::Plain, "hello\n"},
        {"true", ScalarStyle::Any, "'true'\n"},
        {"123", ScalarStyle::Any, "'123'\n"},
        {"", ScalarStyle::Any, "''\n"},
        {"123", ScalarStyle::Plain, "123\n"},
        {"true", ScalarStyle::Plain, "true\n"},
        {"hello", ScalarStyle::SingleQuoted, "'hello'\n"},
        {"hello", ScalarStyle::DoubleQuoted, "\"hello\"\n"},
        {"two\nlines\n", ScalarStyle::Any, "|\n  two\n  lines\n"},
        {"two\nlines", ScalarStyle::Any, "|-\n  two\n  lines\n"},
        {"a: b", ScalarStyle::Plain, "'a: b'\n"},  // plain cannot hold it
        {"tab\tin", ScalarStyle::Any, "\"tab\\tin\"\n"},
        {"cr\r\nlf", ScalarStyle::Any, "\"cr\\r\\nlf\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DocumentBuilder builder;
        auto document = builder.finish(builder.scalar(c.text, c.style));
        std::string output = emitted(document->root());
        if (output.ends_with("...\n")) output.resize(output.size() - 4);  // a document end marker may follow
        EXPECT_EQ(output, c.output);
    }
}

TEST(YAMLEmitter, SortsKeysByCodePointsWhenAsked) {
    DocumentBuilder builder;
    // Returns the pairs rather than a mapping node, so that outer can take one more pair before it
    // is built.
    auto mapping = [&](std::vector<std::string> keys) {
        std::vector<Pair> pairs;
        for (const std::string& key : keys) pairs.push_back({builder.scalar(key), builder.scalar("v")});
        return pairs;
    };
    std::vector<Pair> outer = mapping({"b", "é", "a", "10", "C", "9", "z"});
    outer.push_back({builder.scalar("nested"), builder.mapping(mapping({"q", "p"}))});
    auto document = builder.finish(builder.mapping(outer));

    // Keys are compared character by character, not as numbers or by locale: 10 precedes 9, C
    // (U+0043) precedes a (U+0061) and é (U+00E9) follows z (U+007A). The nested mapping is sorted
    // as well.
    EXPECT_EQ(emitted(document->root(), {.sortKeys = true}),
              "'10': v\n'9': v\nC: v\na: v\nb: v\nnested:\n  p: v\n  q: v\nz: v\né: v\n");
    EXPECT_EQ(emitted(document->root()), "b: v\né: v\na: v\n'10': v\nC: v\n'9': v\nz: v\nnested:\n  q: v\n  p: v\n");
    // The five entries before nested take 8 + 7 + 5 + 5 + 5 = 30 characters, so 30 is where nested
    // starts.
    EXPECT_EQ(emitted(document->root(), {.sortKeys = true, .indent = 4}).find("nested:\n    p: v"), 30u);
}

TEST(YAMLEmitter, WritesParsedDocumentsWithAnchorsAliasesAndMergeKeys) {
    const std::string text =
        "base: &b\n  label: Base\n  icon: star\nbutton:\n  <<: *b\n  id: one\nagain: *b\nlist: &l [x, 'y']\n"
        "copy: *l\n'<<': text key\n";
    auto document = parsed(text);
    const std::string output = emitted(document->root());
    // The merge is written as a reference, not expanded into label and icon, and the key that was
    // quoted in the source keeps its quotes, without which it would become a merge key.
    EXPECT_NE(output.find("  <<: *b\n"), std::string::npos) << output;
    EXPECT_NE(output.find("'<<': text key"), std::string::npos) << output;

    auto readBack = parsed(output);
    const Node* button = readBack->root().find("button");
    // These are id and the merged label and icon; the merge key itself is not counted.
    ASSERT_EQ(button->pairs().size(), 3u);
    EXPECT_EQ(button->find("icon")->scalar(), "star");
    EXPECT_TRUE(readBack->root().find("again")->isAlias());
    EXPECT_EQ(readBack->root().find("copy")->resolved().items()[1]->scalar(), "y");
    EXPECT_EQ(readBack->root().find("<<")->scalar(), "text key");
}

TEST(YAMLEmitter, ABuiltMergeKeyTextIsQuoted) {
    DocumentBuilder builder;
    const Node* target = builder.mapping({{builder.scalar("k"), builder.scalar("v")}});
    auto document = builder.finish(builder.mapping({{builder.scalar("<<"), target}}));
    const std::string output = emitted(document->root());
    // Written plain, the key would merge the target into the root, leaving k there and no << to
    // find.
    EXPECT_EQ(output, "'<<':\n  k: v\n");
    EXPECT_EQ(parsed(output)->root().find("<<")->find("k")->scalar(), "v");
}

TEST(YAMLEmitter, KeepsTagsAndEmptyCollections) {
    DocumentBuilder builder;
    auto document = builder.finish(builder.mapping({
        {builder.scalar("tagged"), builder.scalar("123", ScalarStyle::Any, "!!str")},
        {builder.scalar("custom"), builder.scalar("x", ScalarStyle::Any, "!thing")},
        {builder.scalar("empty list"), builder.sequence({})},
        {builder.scalar("empty map"), builder.mapping({})},
    }));
    const std::string output = emitted(document->root());
    // Empty collections take the flow forms because a block collection without entries has nothing
    // to write. The short !!str reads back as the full tag checked below.
    EXPECT_EQ(output, "tagged: !!str '123'\ncustom: !thing x\nempty list: []\nempty map: {}\n");
    auto readBack = parsed(output);
    EXPECT_EQ(readBack->root().find("tagged")->tag(), "tag:yaml.org,2002:str");
}

TEST(YAMLEmitter, VerificationRefusesTextThatReadsBackDifferently) {
    // Sorting puts the alias before its anchor, which cannot be read back.
    auto document = parsed("b: &x 1\na: *x\n");
    // Sorted, the text has a: *x before b: &x 1, so the alias names nothing yet and the read-back
    // fails.
    auto sorted = emit(document->root(), {.sortKeys = true});
    ASSERT_FALSE(sorted);
    EXPECT_EQ(sorted.error().kind, YAMLError::Kind::Emitter);

    // With the check off the same text is returned, which shows that reading back, not sorting,
    // caused the refusal.
    auto unchecked = emit(document->root(), {.sortKeys = true, .verify = false});
    ASSERT_TRUE(unchecked);
    EXPECT_FALSE(parse(*unchecked));

    // Sorting moves an alias behind a later anchor of the same name: it would read back
    // as the other node.
    auto renamed = parsed("a: &x 1\nc: *x\nb: &x 2\n");
    EXPECT_TRUE(emit(renamed->root()));
    // In the source, c refers to a's x and reads as 1. In the order a, b, c the latest x is b's,
    // so c would read as 2: the text parses, and only comparing it with the tree reveals the
    // change.
    auto moved = emit(renamed->root(), {.sortKeys = true});
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().problem, "the written text reads back as a different document");
}

TEST(YAMLEmitter, RefusesWhatHasNoYAMLForm) {
    DocumentBuilder builder;
    // The byte 0xFF never occurs in UTF-8. The builder still accepts it, and the refusal comes
    // from emit.
    auto invalid = builder.finish(builder.scalar("bad \xFF byte"));
    auto written = emit(invalid->root());
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, YAMLError::Kind::Representer);

    const Node* atLimit = builder.scalar("bottom");
    // 256 sequences around a scalar are as deep as the parser accepts by default, so the read-back
    // inside emit passes too.
    for (int i = 0; i < 256; ++i) atLimit = builder.sequence({atLimit});
    auto deepest = builder.finish(atLimit);
    EXPECT_TRUE(emit(deepest->root()));

    const Node* deep = builder.scalar("bottom");
    // Building such a tree succeeds, so emit has to refuse the depth itself.
    for (int i = 0; i < 5000; ++i) deep = builder.sequence({deep});
    auto tooDeep = builder.finish(deep);
    auto deepWritten = emit(tooDeep->root());
    ASSERT_FALSE(deepWritten);
    EXPECT_EQ(deepWritten.error().kind, YAMLError::Kind::Representer);
}

TEST(YAMLDocumentBuilder, BuildsDocumentsWithoutPositions) {
    DocumentBuilder builder;
    const std::string key = "key";
    const Node* keyNode = builder.scalar(key);
    auto document =
        builder.finish(builder.mapping({{keyNode, builder.scalar("!!not a tag", ScalarStyle::Literal, "!!str")}}));
    EXPECT_TRUE(document->hasDocument());
    // The mapping, its key and its value; the tag is not a node.
    EXPECT_EQ(document->expandedSize(), 3u);
    const Node& root = document->root();
    EXPECT_EQ(root.start(), Mark{});
    EXPECT_NE(root.writtenPairs()[0].key->scalar().data(), key.data());  // copied into the document
    const Node* value = root.find("key");
    EXPECT_EQ(value->tag(), "tag:yaml.org,2002:str");
    EXPECT_EQ(value->scalarStyle(), ScalarStyle::Literal);
    // Without a merge key there is nothing to expand, so both views have the same size.
    EXPECT_EQ(root.pairs().size(), root.writtenPairs().size());

    // The builder starts a new document after finishing one.
    auto second = builder.finish(builder.scalar("again"));
    EXPECT_EQ(second->root().scalar(), "again");
    // Reusing the builder must leave the first document intact: the lookup still gives the same
    // node, not just an equal one.
    EXPECT_EQ(document->root().find("key"), value);
}

}  // namespace
}  // namespace corvane::yaml
