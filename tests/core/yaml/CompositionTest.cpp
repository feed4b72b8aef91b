/*
 * Tests how parsed YAML nodes are put together into a document: merge keys are expanded, repeated
 * keys found, aliases resolved, and limits applied to depth, node count and repeated text. Tests
 * of accepted texts inspect the document's nodes, with view flattening a mapping into comparable
 * pairs, while refused texts mostly go through failure, which hands back the error for checks of
 * its kind, message and position. Marks are written as line, column and offset, the first two
 * counted from one and the offset from zero.
 */
#include "core/yaml/Parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvane::yaml {
namespace {

struct PairView {
    std::string key;
    std::string value;
    bool merged;
    bool operator==(const PairView&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PairView& pair) {
    return out << pair.key << "=" << pair.value << (pair.merged ? " (merged)" : "");
}

// A mapping's pairs after merging; a pair is merged when its key is not one written in the mapping.
std::vector<PairView> view(const Node& mapping) {
    std::vector<PairView> views;
    const auto written = mapping.writtenPairs();
    for (const Pair& pair : mapping.pairs()) {
        // Compares key nodes, not their texts: a merged pair carries the key node of its source
        // mapping, which is not among the written pairs.
        const bool merged = std::ranges::none_of(written, [&](const Pair& own) { return own.key == pair.key; });
        // Aliases are followed first. A mapping has no scalar text and appears here as an empty
        // string, as in the quoted key case below.
        views.push_back(
            {std::string(pair.key->resolved().scalar()), std::string(pair.value->resolved().scalar()), merged});
    }
    return views;
}

// A text that parses after all is recorded as a failure without stopping the test, and the
// caller's checks then run on a default error.
YAMLError failure(std::string_view text, const ParseLimits& limits = {}) {
    auto document = parse(text, limits);
    EXPECT_FALSE(document.has_value()) << text;
    return document ? YAMLError{} : document.error();
}

// ---- Merge keys ----

TEST(YAMLMergeKeys, ExpandAsTheMergeTypeDefines) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<PairView> pairs;
    };
    const char* anchors = "s1: &s1 {a: s1, x: s1}\ns2: &s2 {a: s2, y: s2, x: s2}\n";
    // Values name their source, so the expected pairs show which mapping won. Written pairs come
    // first, then merged ones in the order of their sources: with [*s1, *s2], s1 gives a and x and
    // s2 can add just y; turned round, s2 gives a, y and x and nothing is left for s1.
    const Case cases[] = {
        {"single alias, written keys win",
         "m: {<<: *s1, x: own, c: own}",
         {{"x", "own", false}, {"c", "own", false}, {"a", "s1", true}}},
        {"written keys win even after the merge key", "m: {x: own, <<: *s1}", {{"x", "own", false}, {"a", "s1", true}}},
        {"earlier mappings of a list win",
         "m: {<<: [*s1, *s2], own: 0}",
         {{"own", "0", false}, {"a", "s1", true}, {"x", "s1", true}, {"y", "s2", true}}},
        {"later list order", "m: {<<: [*s2, *s1]}", {{"a", "s2", true}, {"y", "s2", true}, {"x", "s2", true}}},
        {"inline mapping", "m: {<<: {k: inline}, j: own}", {{"j", "own", false}, {"k", "inline", true}}},
        {"inline mapping in a list",
         "m: {<<: [{k: first}, *s1, {k: last}]}",
         {{"k", "first", true}, {"a", "s1", true}, {"x", "s1", true}}},
        {"merge tag", "m: {!!merge <<: *s1}", {{"a", "s1", true}, {"x", "s1", true}}},
        {"quoted key is a text", "m: {'<<': *s1}", {{"<<", "", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = parse(std::string(anchors) + c.text);
        ASSERT_TRUE(document) << document.error().describe();
        const Node* mapping = (*document)->root().find("m");
        ASSERT_NE(mapping, nullptr);
        EXPECT_EQ(view(*mapping), c.pairs);
    }
}

TEST(YAMLMergeKeys, WrittenPairsKeepTheMergeKeyAndFindSeesMergedKeys) {
    auto document = parse("base: &b {label: Base, icon: star}\nbutton:\n  id: one\n  <<: *b\n  label: Own\n");
    ASSERT_TRUE(document) << document.error().describe();
    const Node* button = (*document)->root().find("button");
    // The written pairs are id, the merge key and label. Lookup works on the expanded mapping
    // instead, where the merge key is gone and icon has been added.
    ASSERT_EQ(button->writtenPairs().size(), 3u);
    EXPECT_EQ(button->writtenPairs()[1].key->scalar(), "<<");
    EXPECT_TRUE(button->writtenPairs()[1].value->isAlias());
    EXPECT_EQ(button->find("label")->scalar(), "Own");
    EXPECT_EQ(button->find("icon")->scalar(), "star");
    EXPECT_EQ(button->find("<<"), nullptr);
}

TEST(YAMLMergeKeys, MergedMappingsBringTheirOwnMergedPairs) {
    auto document = parse("base: &base {a: 1}\nmid: &mid {<<: *base, m: 2}\ntop: {<<: *mid, t: 3}\n");
    ASSERT_TRUE(document) << document.error().describe();
    // top takes mid's pairs as mid itself expands them: its own m first, then a from base.
    EXPECT_EQ(view(*(*document)->root().find("top")),
              (std::vector<PairView>{{"t", "3", false}, {"m", "2", true}, {"a", "1", true}}));
}

TEST(YAMLMergeKeys, ValuesThatAreNotMappingsAreRefused) {
    const char* cases[] = {
        "m: {<<: 1}",
        "s: &s text\nm: {<<: *s}",
        "q: &q [a]\nm: {<<: *q}",
        "b: &b {k: v}\nm: {<<: [*b, 1]}",
        "m: {<<: [[a]]}",
        "m: {<<: }",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const YAMLError error = failure(text);
        EXPECT_EQ(error.kind, YAMLError::Kind::Composer);
        EXPECT_NE(error.problem.find("for merging"), std::string::npos) << error.problem;
        ASSERT_TRUE(error.problemMark);
    }
    // The mark points at the value, not at the merge key: three characters for the first line and
    // six before the 1 give column 7 and offset 9.
    EXPECT_EQ(failure("m:\n  <<: 1\n").problemMark, (Mark{2, 7, 9}));
}

// ---- Duplicate keys ----

TEST(YAMLDuplicateKeys, AreRefusedWithTheirScalarTextsAndCount) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> scalarKeys;
        // Counts the distinct keys that repeat, not the extra occurrences: a written three times
        // and b twice give 2. Repeated collection keys count too but have no text to list, so this
        // can exceed the size of scalarKeys.
        std::size_t count;
    };
    std::string large;
    for (int i = 0; i < 40; ++i) large += "key" + std::to_string(i) + ": v\n";
    const Case cases[] = {
        {"one repeated key", "id: 1\nlabel: x\nid: 2\n", {"id"}, 1},
        {"two repeated keys, one of them thrice", "a: 1\nb: 2\na: 3\nb: 4\na: 5\n", {"a", "b"}, 2},
        {"quoting does not make a key different", "a: 1\n'a': 2\n", {"a"}, 1},
        {"an alias key is the text it refers to", "&k a: 1\n*k : 2\n", {"a"}, 1},
        {"inside a nested mapping", "outer:\n  - {x: 1, x: 2}\n", {"x"}, 1},
        {"two merge keys", "b: &b {k: v}\nm: {<<: *b, <<: *b}\n", {"<<"}, 1},
        {"a large mapping", large + "key7: again\n", {"key7"}, 1},
        {"sequences as keys", "? [x, y]\n: 1\n? [x, y]\n: 2\n", {}, 1},
        {"mappings as keys, in any order", "? {p: 1, q: 2}\n: 3\n? {q: 2, p: 1}\n: 4\n", {}, 1},
        {"scalar and collection keys together", "? [x]\n: 1\nk: 1\n? [x]\n: 2\nk: 2\n", {"k"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const YAMLError error = failure(c.text);
        EXPECT_EQ(error.kind, YAMLError::Kind::DuplicateKeys);
        EXPECT_EQ(error.duplicateScalarKeys, c.scalarKeys);
        EXPECT_EQ(error.duplicateCount, c.count);
        EXPECT_TRUE(error.problemMark);
    }
    EXPECT_EQ(failure("id: 1\nlabel: x\nid: 2\n").problemMark, (Mark{3, 1, 15}));
}

TEST(YAMLDuplicateKeys, DifferentStructuresAreDifferentKeys) {
    // Order matters in a sequence key but, as tested above, not in a mapping key. Nesting, letter
    // case and trailing spaces also tell keys apart.
    const char* cases[] = {
        "? [x, y]\n: 1\n? [y, x]\n: 2\n", "? {p: 1}\n: 1\n? {p: 2}\n: 2\n", "? [x]\n: 1\n? x\n: 2\n",
        "? [[x]]\n: 1\n? [x]\n: 2\n",     "a: 1\nA: 2\n'a ': 3\n",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        auto document = parse(text);
        EXPECT_TRUE(document) << document.error().describe();
    }
}

// ---- Documents, aliases and limits ----

TEST(YAMLComposition, ASecondDocumentIsRefusedAtItsStart) {
    struct Case {
        const char* text;
        Mark mark;
    };
    // The last text is also malformed after its second marker, yet the second document is what
    // gets reported, so that check must come first.
    const Case cases[] = {
        {"a: 1\n---\nb: 2\n", {2, 1, 5}},
        {"--- a\n--- b\n", {2, 1, 6}},
        {"a\n...\n--- b\n", {3, 1, 6}},
        {"a: 1\n---\n[unclosed\n", {2, 1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const YAMLError error = failure(c.text);
        EXPECT_EQ(error.kind, YAMLError::Kind::Composer);
        EXPECT_EQ(error.problem, "but found another document");
        EXPECT_EQ(error.problemMark, c.mark);
    }
    EXPECT_TRUE(parse("--- a\n...\n"));
}

TEST(YAMLComposition, UnknownAndRecursiveAliasesAreRefused) {
    const YAMLError unknown = failure("a: 1\nb: *nowhere\n");
    EXPECT_EQ(unknown.kind, YAMLError::Kind::Composer);
    EXPECT_EQ(unknown.problem, "found undefined alias 'nowhere'");
    EXPECT_EQ(unknown.problemMark, (Mark{2, 4, 8}));

    // An anchor counts only from where it appears, so an alias ahead of it is undefined.
    EXPECT_EQ(failure("b: *later\nc: &later 1\n").kind, YAMLError::Kind::Composer);

    // Each alias names a collection that is still open, so expanding it would never end; the merge
    // key and the deeper nesting must not hide that.
    for (const char* text : {"&a [*a]", "&m {k: *m}", "&m {<<: *m}", "&o [x, {y: [*o]}]"}) {
        SCOPED_TRACE(text);
        const YAMLError recursive = failure(text);
        EXPECT_EQ(recursive.kind, YAMLError::Kind::Composer);
        EXPECT_NE(recursive.problem.find("recursive alias"), std::string::npos);
    }
}

TEST(YAMLComposition, NestingDeeperThanTheLimitIsRefused) {
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(parse(nested(256)));
    const YAMLError error = failure(nested(257));
    EXPECT_EQ(error.kind, YAMLError::Kind::Composer);
    EXPECT_EQ(error.problem, "exceeded the maximum nesting depth of 256");
    EXPECT_EQ(error.problemMark, (Mark{1, 257, 256}));

    // Collections count towards the depth, scalars do not: the root mapping, the inner mapping and
    // the sequence make 3, and c adds nothing.
    EXPECT_TRUE(parse("a: {b: [c]}", {.maxDepth = 3}));
    EXPECT_EQ(failure("a: {b: [[c]]}", {.maxDepth = 3}).kind, YAMLError::Kind::Composer);
}

TEST(YAMLComposition, DepthBombsOfAMegabyteFailCleanly) {
    const std::size_t megabyte = 1 << 20;
    std::string dashes;
    while (dashes.size() < megabyte) dashes += "- ";
    // The bracket texts are never closed, so getting the depth message shows that parsing stops at
    // the limit instead of reading on to the end. The dashes open one block sequence each on a
    // single line.
    for (const std::string& text : {std::string(megabyte, '['), std::string(megabyte, '{'), dashes}) {
        const YAMLError error = failure(text);
        EXPECT_EQ(error.kind, YAMLError::Kind::Composer);
        EXPECT_EQ(error.problem, "exceeded the maximum nesting depth of 256");
    }
}

TEST(YAMLComposition, BillionLaughsIsRefusedByItsNodes) {
    const std::string laughs =
        "a: &a [lol, lol, lol, lol, lol, lol, lol, lol, lol]\n"
        "b: &b [*a, *a, *a, *a, *a, *a, *a, *a, *a]\n"
        "c: &c [*b, *b, *b, *b, *b, *b, *b, *b, *b]\n"
        "d: &d [*c, *c, *c, *c, *c, *c, *c, *c, *c]\n"
        "e: &e [*d, *d, *d, *d, *d, *d, *d, *d, *d]\n"
        "f: &f [*e, *e, *e, *e, *e, *e, *e, *e, *e]\n"
        "g: &g [*f, *f, *f, *f, *f, *f, *f, *f, *f]\n"
        "h: &h [*g, *g, *g, *g, *g, *g, *g, *g, *g]\n"
        "i: &i [*h, *h, *h, *h, *h, *h, *h, *h, *h]\n";
    // The short texts would reach the limit of repeated text first; lift it to see the nodes'.
    const ParseLimits nodesOnly{.minRepeatedText = SIZE_MAX, .maxRepeatedText = SIZE_MAX};
    const YAMLError error = failure(laughs, nodesOnly);
    EXPECT_EQ(error.kind, YAMLError::Kind::Composer);
    EXPECT_NE(error.problem.find("4000000"), std::string::npos) << error.problem;
    ASSERT_TRUE(error.problemMark);
    EXPECT_EQ(error.problemMark->line, 7u);

    // The first levels stay within the limit and report what a full walk visits.
    auto small = parse(laughs.substr(0, laughs.find("c:")));
    ASSERT_TRUE(small);
    // The root, two keys, a with its nine texts, then b with nine copies of a: 104 in total. An
    // alias adds the nodes it names and none of its own.
    EXPECT_EQ((*small)->expandedSize(), 1 + 2 + 10 + 1 + 9 * 10);

    // By default the text limit is met sooner: d already stands for 19,683 bytes, so nine copies
    // of it in e pass 65,536.
    EXPECT_EQ(failure(laughs).problem, "the document repeats more than 65536 bytes of text through its aliases");

    // Root 1, keys 2, a 3 and b 1 + 2 * 3 make 13, so a document exactly at the limit passes.
    EXPECT_TRUE(parse("a: &a [x, x]\nb: [*a, *a]\n", {.maxExpandedNodes = 13}));
    EXPECT_EQ(failure("a: &a [x, x]\nb: [*a, *a]\n", {.maxExpandedNodes = 12}).kind, YAMLError::Kind::Composer);
}

// A few aliases of one long text: each node is counted once, but the text is repeated.
TEST(YAMLComposition, TextRepeatedThroughAliasesIsBoundedByTheInput) {
    const std::string text(10'000, 'x');
    auto deck = [&](int aliases, std::string_view before = "") {
        std::string yaml = std::string(before) + "prompt: &p " + text + "\nuses:\n";
        for (int i = 0; i < aliases; ++i) yaml += "  - *p\n";
        return yaml;
    };
    // Sixteen times the input is allowed: the input is about 10 kB, so 16 aliases pass …
    const ParseLimits proportional{.minRepeatedText = 0};
    EXPECT_TRUE(parse(deck(16), proportional));
    // … and about 30 do not, while the default floor of 64 KiB lets six through.
    const YAMLError beyond = failure(deck(30), proportional);
    EXPECT_EQ(beyond.kind, YAMLError::Kind::Composer);
    EXPECT_EQ(beyond.problemMark->line, 19u) << "the seventeenth alias: " << beyond.problem;
    EXPECT_TRUE(parse(deck(6)));

    // An alias inside an anchor repeats what it names each time the anchor is repeated.
    const ParseLimits small{.minRepeatedText = 0, .maxRepeatedText = 60'000};
    // pair repeats 20,000 bytes and each use of it another 20,000, so two uses reach exactly
    // 60,000 and pass, while a third makes 80,000. The fixed maximum decides here, since sixteen
    // times the input would allow over 160,000.
    EXPECT_TRUE(parse("t: &t " + text + "\npair: &pair [*t, *t]\nuses: [*pair, *pair]\n", small));
    EXPECT_FALSE(parse("t: &t " + text + "\npair: &pair [*t, *t]\nuses: [*pair, *pair, *pair]\n", small));
    // So does a merge key.
    EXPECT_FALSE(parse("base: &b {prompt: " + text + "}\nitems: [{<<: *b}, {<<: *b}]\n",
                       {.minRepeatedText = 0, .maxRepeatedText = 15'000}));
}

// The case that exhausted memory: a deck of some 160 kB whose aliases repeat one 100 kB text
// two thousand times (200 MB) is refused before anything is copied.
TEST(YAMLComposition, AliasBombsOfLongTextsFailCleanly) {
    std::string yaml = "prompt: &p " + std::string(100'000, 'x') + "\nbuttons:\n";
    for (int i = 0; i < 2'000; ++i) yaml += "  - {id: b" + std::to_string(i) + ", prompt: *p}\n";
    // Sixteen times this input is about 2.5 MB, which some 25 of the 2,000 aliases use up.
    const YAMLError error = failure(yaml);
    EXPECT_EQ(error.kind, YAMLError::Kind::Composer);
    EXPECT_NE(error.problem.find("bytes of text through its aliases"), std::string::npos) << error.problem;
}

}  // namespace
}  // namespace corvane::yaml
