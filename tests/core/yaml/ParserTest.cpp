/*
 * Parses short YAML texts and checks the resulting tree: order, styles, tags, anchors, aliases,
 * null scalars and lookup by key. Most tests go through parsedDocument, which reports a parse
 * error as a test failure, and then walk the nodes from root(). Two tests look at storage instead:
 * one keeps large documents alive while others are built and freed, the other compares a document
 * that holds on to its source text with one parsed from a view. For that comparison nodesOf
 * flattens a tree and described turns each node into a line of text.
 */
#include "core/yaml/Parser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corvane::yaml {
namespace {

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a parse error
// the result is null, so this helper suits only texts that are meant to parse.
DocumentPtr parsedDocument(std::string_view text) {
    auto document = parse(text);
    EXPECT_TRUE(document.has_value()) << (document ? "" : document.error().describe());
    return document ? *document : nullptr;
}

// Keys are resolved first, so an alias used as a key is listed by the text of its target. The
// strings are copies and do not depend on the document's lifetime.
std::vector<std::string> keysOf(const Node& mapping) {
    std::vector<std::string> keys;
    for (const Pair& pair : mapping.pairs()) keys.emplace_back(pair.key->resolved().scalar());
    return keys;
}

TEST(YAMLParse, BuildsMappingsAndSequencesInDocumentOrder) {
    auto document = parsedDocument("zeta: 1\nalpha:\n  - one\n  - [two, three]\nmid: {x: y}\n");
    const Node& root = document->root();
    ASSERT_TRUE(root.isMapping());
    EXPECT_EQ(keysOf(root), (std::vector<std::string>{"zeta", "alpha", "mid"}));
    EXPECT_EQ(root.collectionStyle(), CollectionStyle::Block);

    const Node* alpha = root.find("alpha");
    ASSERT_NE(alpha, nullptr);
    ASSERT_TRUE(alpha->isSequence());
    ASSERT_EQ(alpha->items().size(), 2u);
    EXPECT_EQ(alpha->items()[0]->scalar(), "one");
    EXPECT_EQ(alpha->items()[1]->collectionStyle(), CollectionStyle::Flow);
    EXPECT_EQ(alpha->items()[1]->items()[1]->scalar(), "three");

    EXPECT_EQ(root.find("mid")->find("x")->scalar(), "y");
    EXPECT_EQ(root.find("missing"), nullptr);
    // Keys and collections count as well as values: the root and its 3 keys make 4, the value of
    // zeta 1, alpha's sequence with "one" and the nested pair 5, and mid's mapping with x and y 3.
    EXPECT_EQ(document->expandedSize(), 13u);
}

TEST(YAMLParse, KeepsScalarStylesTagsAndAnchors) {
    struct Case {
        const char* text;
        ScalarStyle style;
        const char* value;
        const char* tag;
    };
    // The values are what YAML makes of the source: a doubled quote in single quotes is one quote,
    // | keeps its line breaks, and >- folds the inner break to a space and strips the last one.
    // The !! shorthand is expanded to its full tag, while !custom and a bare ! stay as written.
    const Case cases[] = {
        {"v: plain text", ScalarStyle::Plain, "plain text", ""},
        {"v: 'single ''quoted'''", ScalarStyle::SingleQuoted, "single 'quoted'", ""},
        {"v: \"double\\tquoted\"", ScalarStyle::DoubleQuoted, "double\tquoted", ""},
        {"v: |\n  line one\n  line two\n", ScalarStyle::Literal, "line one\nline two\n", ""},
        {"v: >-\n  folded\n  text\n", ScalarStyle::Folded, "folded text", ""},
        {"v: !!str 123", ScalarStyle::Plain, "123", "tag:yaml.org,2002:str"},
        {"v: !custom x", ScalarStyle::Plain, "x", "!custom"},
        {"v: ! 12", ScalarStyle::Plain, "12", "!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto document = parsedDocument(c.text);
        const Node* value = document->root().find("v");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->scalarStyle(), c.style);
        EXPECT_EQ(value->scalar(), c.value);
        EXPECT_EQ(value->tag(), c.tag);
    }
}

TEST(YAMLParse, AliasesStayAliasNodes) {
    auto document = parsedDocument("base: &b {k: v}\nname: &n text\nuse: *b\nagain: [*n, *b]\n");
    const Node& root = document->root();
    EXPECT_EQ(root.find("base")->anchor(), "b");

    const Node* use = root.find("use");
    ASSERT_TRUE(use->isAlias());
    // On an alias, anchor() is the name it refers to; on the node itself it is the name it
    // defines. Both read "b" here, so isAlias() is what separates them.
    EXPECT_EQ(use->anchor(), "b");
    EXPECT_EQ(use->target(), root.find("base"));
    EXPECT_EQ(&use->resolved(), root.find("base"));

    const Node* again = root.find("again");
    EXPECT_EQ(again->items()[0]->target()->scalar(), "text");
    EXPECT_EQ(again->items()[1]->resolved().find("k")->scalar(), "v");
    // base{k,v} = 3, name = 1, use = 3 (followed), again = 1 + 1 + 3, root and 4 keys = 5.
    EXPECT_EQ(document->expandedSize(), 17u);
}

TEST(YAMLParse, AnAliasRefersToTheLatestAnchorOfItsName) {
    auto document = parsedDocument("a: &x first\nb: &x second\nc: *x\n");
    // Redefining an anchor is no error: when *x is reached, the second &x has replaced the first.
    EXPECT_EQ(document->root().find("c")->resolved().scalar(), "second");
}

TEST(YAMLParse, EmptyStreamGivesEmptyPlainScalarWithoutDocument) {
    for (const char* text : {"", "# only a comment\n\n# and another\n", "\xEF\xBB\xBF", "   \n"}) {
        SCOPED_TRACE(text);
        auto document = parsedDocument(text);
        EXPECT_FALSE(document->hasDocument());
        EXPECT_TRUE(document->root().isScalar());
        EXPECT_EQ(document->root().scalar(), "");
        EXPECT_EQ(document->root().scalarStyle(), ScalarStyle::Plain);
        EXPECT_TRUE(document->root().isNullScalar());
    }
    // A document start marker alone counts as a document, although its root is also an empty
    // scalar, so hasDocument() is needed to tell it from a stream without one.
    auto explicitEmpty = parsedDocument("---\n");
    EXPECT_TRUE(explicitEmpty->hasDocument());
    EXPECT_EQ(explicitEmpty->root().scalar(), "");
}

TEST(YAMLParse, NullScalars) {
    auto document = parsedDocument(
        "- ''\n- ~\n- null\n- Null\n- NULL\n- \n- 'null'\n- \"~\"\n- nil\n- NuLL\n- !!null x\n- ! null\n- !!str ~\n- "
        "|\n");
    // Only plain spellings count, in the four forms ~, null, Null and NULL, or nothing at all; nil
    // and NuLL are ordinary text. Quotes, a block scalar, ! or !!str make the value a string,
    // while !!null makes even x null.
    const std::vector<bool> expected{false, true,  true,  true, true,  true,  false,
                                     false, false, false, true, false, false, false};
    const auto items = document->root().items();
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->isNullScalar(), expected[i]) << "item " << i << ": '" << items[i]->scalar() << "'";
    }
    EXPECT_FALSE(document->root().isNullScalar());
}

TEST(YAMLParse, LargeDocumentsKeepTheirContentWhileOthersComeAndGo) {
    // Large enough for the arena's mapped blocks, which are reused once a document is gone.
    std::string text;
    for (int i = 0; i < 40000; ++i) text += "- item " + std::to_string(i) + "\n";
    auto first = parsedDocument(text);
    parsedDocument(text);  // built and freed while the first one lives
    auto third = parsedDocument(text);
    // The first document is read only now, after another was freed and a third built, so a block
    // handed out again while still in use would show up as changed text.
    for (const DocumentPtr& document : {first, third}) {
        const auto items = document->root().items();
        ASSERT_EQ(items.size(), 40000u);
        // Samples 41 items, from 0 to 39880; the last item is not on that stride and is checked
        // separately.
        for (std::size_t i = 0; i < items.size(); i += 997) EXPECT_EQ(items[i]->scalar(), "item " + std::to_string(i));
        EXPECT_EQ(items.back()->scalar(), "item 39999");
        EXPECT_EQ(items.back()->start().offset, text.rfind("item"));
    }
}

// The nodes of a tree in document order.
std::vector<const Node*> nodesOf(const Node& root) {
    std::vector<const Node*> nodes;
    // An explicit stack, popped from the back, so children go in reversed and a value before its
    // key. For {a: 1, b: 2} it holds 2, b, 1, a after the root, which come off as a, 1, b, 2.
    std::vector<const Node*> pending{&root};
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        nodes.push_back(node);
        const auto pairs = node->writtenPairs();
        for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair)
            pending.insert(pending.end(), {pair->value, pair->key});
        const auto items = node->items();
        pending.insert(pending.end(), items.rbegin(), items.rend());
    }
    return nodes;
}

// What a reader can see of each node of a tree.
std::vector<std::string> described(const Node& root) {
    std::vector<std::string> lines;
    for (const Node* node : nodesOf(root)) {
        const Mark start = node->start();

        // The pair count comes from pairs(), whereas the walk follows writtenPairs(), so both
        // views of a mapping take part in the comparison.
        lines.push_back(std::to_string(static_cast<int>(node->kind())) + " '" + std::string(node->scalar()) + "' " +
                        std::to_string(static_cast<int>(node->scalarStyle())) + " " + std::string(node->tag()) + " &" +
                        std::string(node->anchor()) + " " + std::to_string(start.line) + ":" +
                        std::to_string(start.column) + "@" + std::to_string(start.offset) + "-" +
                        std::to_string(node->endOffset()) + " " + std::to_string(node->pairs().size()));
    }
    return lines;
}

TEST(YAMLParse, ADocumentThatKeepsItsTextReadsAsOneThatCopiesIt) {
    const char* texts[] = {
        "plain: text with spaces\nsingle: 'it''s'\nsingle2: 'as is'\ndouble: \"tab\\there\"\ndouble2: \"as is\"\n",
        "folded plain: first\n  second\nliteral: |\n  one\n  two\nfolded: >\n  a\n  b\n",
        "\xEF\xBB\xBF# déjà\nlabel: \"✓ done\"\nemoji: 🎉 party\n'é': [x, 'y', \"z\"]\n",
        "base: &b {k: v, !!str 1: !custom two}\nuse: {<<: *b, own: 3}\nempty: ''\nnone:\n",
        "- a\r\n- 'b c'\r\n- \"d\\x41\"\r\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        auto kept = std::make_shared<const std::string>(text);
        // Taken before the move below empties kept; the pointer stays valid because the document
        // shares ownership of the string.
        const std::string* held = kept.get();
        auto keeping = parse(std::move(kept));
        auto copying = parse(std::string_view(text));
        ASSERT_TRUE(keeping.has_value() && copying.has_value());
        EXPECT_EQ(described((*keeping)->root()), described((*copying)->root()));
        // Scalars read as written point into the text the document keeps; the others are copies.
        std::size_t pointing = 0;
        for (const Node* node : nodesOf((*keeping)->root())) {
            const std::string_view scalar = node->scalar();
            // Empty scalars have no bytes to locate. A scalar such as 'it''s' reads differently
            // from its source, so it has to live outside the held text and is skipped as well.
            if (scalar.empty() || scalar.data() < held->data() || scalar.data() >= held->data() + held->size())
                continue;
            ++pointing;
            EXPECT_EQ(held->substr(static_cast<std::size_t>(scalar.data() - held->data()), scalar.size()), scalar);
        }
        // Without this, a parser that copied all scalars would pass, since the loop would have
        // nothing to compare.
        EXPECT_GT(pointing, 0u);
    }
}

TEST(YAMLParse, FindLooksUpScalarKeysOnly) {
    auto document = parsedDocument("? [a]\n: list\n\"a\": quoted\n&k key: anchored\n");
    const Node& root = document->root();
    // A key matches by its scalar value, so neither quotes nor an anchor get in the way. A
    // sequence key has no such value and is not found by its source spelling.
    EXPECT_EQ(root.find("a")->scalar(), "quoted");
    EXPECT_EQ(root.find("key")->scalar(), "anchored");
    EXPECT_EQ(root.find("[a]"), nullptr);
}

}  // namespace
}  // namespace corvane::yaml
