/*
 * Checks that structs described by a table of fields are read from YAML and JSON and written back
 * to both. Each Record specialization ties keys to members and says which are required, optional
 * or defaulted; decoding reports the first field in that order that fails, with a path such as
 * buttons.1.visible. YAML scalars take the type the field asks for, while JSON values must already
 * have it. The specializations stand between two unnamed namespaces because they must be declared
 * in a namespace that encloses codec, and before the tests use them.
 */
#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "core/yaml/Parser.h"
#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

enum class Flavor { sweet, sour };

struct Step {
    std::string buttonId;
    std::optional<std::int64_t> delay;
    bool operator==(const Step&) const = default;
};

// Has a member for each type of value the tests need. An empty optional means that the key was
// absent or null, and the defaulted equality lets the round-trip tests compare whole records.
struct Item {
    std::string id;
    std::string label;
    std::optional<std::string> prompt;
    std::optional<std::string> repeat;
    std::optional<bool> visible;
    std::optional<std::int64_t> count;
    std::optional<double> timeout;
    std::optional<std::uint64_t> spaceID;
    std::optional<Flavor> flavor;
    std::optional<std::vector<Step>> steps;
    std::optional<std::map<std::string, std::string>> headers;
    bool operator==(const Item&) const = default;
};

// The root record of most failure cases: its list of items puts indexes into the error paths.
struct Page {
    std::string id;
    std::vector<Item> buttons;
    bool operator==(const Page&) const = default;
};

}  // namespace

// typeName appears in the error for an unknown text. Texts are matched with their exact case, so
// "Sour" is refused below.
template <>
struct codec::EnumTraits<Flavor> {
    static constexpr std::string_view typeName = "Flavor";
    static constexpr std::array cases = {std::pair{Flavor::sweet, std::string_view("sweet")},
                                         std::pair{Flavor::sour, std::string_view("sour")}};
};

template <>
struct codec::Record<Step> {
    static constexpr auto fields =
        codec::fields(codec::required("buttonId", &Step::buttonId), codec::optional("delay", &Step::delay));
};

// The order of the fields decides which error is reported when several keys are bad. Writing
// follows encodeOrder instead, which holds the same eleven keys, so a new field needs a place in
// both. label is defaulted and not optional: it is written even when empty.
template <>
struct codec::Record<Item> {
    static constexpr auto fields =
        codec::fields(codec::required("id", &Item::id), codec::defaulted("label", &Item::label, ""),
                      codec::optional("prompt", &Item::prompt), codec::optional("repeat", &Item::repeat),
                      codec::optional("visible", &Item::visible), codec::optional("count", &Item::count),
                      codec::optional("timeout", &Item::timeout), codec::optional("spaceID", &Item::spaceID),
                      codec::optional("flavor", &Item::flavor), codec::optional("steps", &Item::steps),
                      codec::optional("headers", &Item::headers));
    // "repeat" is read in its place but written last.
    static constexpr std::array<std::string_view, 11> encodeOrder = {
        "id", "label", "prompt", "visible", "count", "timeout", "spaceID", "flavor", "steps", "headers", "repeat"};
};

// Both keys must be there, but an empty list is enough for buttons.
template <>
struct codec::Record<Page> {
    static constexpr auto fields =
        codec::fields(codec::required("id", &Page::id), codec::required("buttons", &Page::buttons));
};

namespace {

using codec::DecodingError;
using Kind = DecodingError::Kind;

using coding_test::fromJSON;
using coding_test::fromYAML;

TEST(RecordCoding, YAMLScalarsAreTypedOnlyWhereTheFieldAsks) {
    // The same kind of plain scalar is read differently by field: 42 and true stay text for id and
    // prompt, while yes becomes a boolean and 0x1F the integer 31. spaceID is unsigned and takes
    // 2^64 - 1, which count could not hold.
    auto item = fromYAML<Item>(
        "id: 42\nlabel: 123\nprompt: true\nvisible: yes\ncount: 0x1F\ntimeout: 1.5\n"
        "spaceID: 18446744073709551615\nflavor: sour\n");
    ASSERT_TRUE(item) << item.error().describe();
    EXPECT_EQ(item->id, "42");
    EXPECT_EQ(item->label, "123");
    EXPECT_EQ(item->prompt, "true");
    EXPECT_EQ(item->visible, true);
    EXPECT_EQ(item->count, 31);
    EXPECT_EQ(item->timeout, 1.5);
    EXPECT_EQ(item->spaceID, UINT64_MAX);
    EXPECT_EQ(item->flavor, Flavor::sour);
}

TEST(RecordCoding, NullCountsAsAbsentAndDefaultsApply) {
    // The first text spells null in three ways: ~, null and nothing after the colon. All must give
    // the same record as leaving the keys out. For a required key null is an error, as the failure
    // cases show.
    for (const char* text : {"id: a\nlabel: ~\nprompt: null\nvisible:\n", "id: a\n"}) {
        auto item = fromYAML<Item>(text);
        ASSERT_TRUE(item) << text;
        EXPECT_EQ(item->label, "");
        EXPECT_EQ(item->prompt, std::nullopt);
        EXPECT_EQ(item->visible, std::nullopt);
    }
    // Quotes make the scalar text, so '~' is a prompt of one character and not null.
    auto quoted = fromYAML<Item>("id: a\nprompt: '~'\nlabel: ''\n");
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->prompt, "~");
}

TEST(RecordCoding, YAMLBooleanWords) {
    for (const char* word : {"true", "True", "TRUE", "yes", "Yes", "on", "ON"}) {
        auto item = fromYAML<Item>(std::string("id: a\nvisible: ") + word + "\n");
        ASSERT_TRUE(item) << word;
        EXPECT_EQ(item->visible, true) << word;
    }
    for (const char* word : {"false", "no", "NO", "off", "Off"}) {
        auto item = fromYAML<Item>(std::string("id: a\nvisible: ") + word + "\n");
        ASSERT_TRUE(item) << word;
        EXPECT_EQ(item->visible, false) << word;
    }
}

TEST(RecordCoding, YAMLFailuresCarryKindAndPath) {
    // The kind tells what went wrong: KeyNotFound for a missing key, ValueNotFound for a required
    // one that is null, TypeMismatch for the wrong sort of value, and DataCorrupted for the right
    // sort with a value the field cannot hold, such as 2^63 in a signed integer. Indexes count
    // from 0. A missing key is reported at the mapping that lacks it, so the second step without
    // buttonId gives buttons.0.steps.1.
    const coding_test::DecodeFailureCase cases[] = {
        {"missing required key", "buttons: []\n", Kind::KeyNotFound, ""},
        {"null required key", "id: ~\nbuttons: []\n", Kind::ValueNotFound, "id"},
        {"wrong flag", "id: p\nbuttons:\n  - id: a\n  - id: b\n    visible: maybe\n", Kind::TypeMismatch,
         "buttons.1.visible"},
        {"text where list expected", "id: p\nbuttons: none\n", Kind::TypeMismatch, "buttons"},
        {"mapping where text expected", "id: {a: 1}\nbuttons: []\n", Kind::TypeMismatch, "id"},
        {"fraction in an integer", "id: p\nbuttons: [{id: a, count: 1.5}]\n", Kind::TypeMismatch, "buttons.0.count"},
        {"integer too large", "id: p\nbuttons: [{id: a, count: 9223372036854775808}]\n", Kind::DataCorrupted,
         "buttons.0.count"},
        {"negative unsigned", "id: p\nbuttons: [{id: a, spaceID: -1}]\n", Kind::DataCorrupted, "buttons.0.spaceID"},
        {"infinity", "id: p\nbuttons: [{id: a, timeout: .inf}]\n", Kind::DataCorrupted, "buttons.0.timeout"},
        {"overflowing float", "id: p\nbuttons: [{id: a, timeout: 1e999}]\n", Kind::DataCorrupted, "buttons.0.timeout"},
        {"unknown enumeration text", "id: p\nbuttons: [{id: a, flavor: Sour}]\n", Kind::DataCorrupted,
         "buttons.0.flavor"},
        {"bad list element", "id: p\nbuttons: [{id: a, steps: [{buttonId: b}, {delay: 3}]}]\n", Kind::KeyNotFound,
         "buttons.0.steps.1"},
        {"scalar root", "just text\n", Kind::TypeMismatch, ""},
    };
    coding_test::expectYAMLDecodeFailures<Page>(cases);
}

TEST(RecordCoding, FirstFailingKeyInDeclarationOrderWins) {
    // "count" is written first but declared after "visible".
    auto item = fromYAML<Item>("count: x\nvisible: x\nid: a\n");
    ASSERT_FALSE(item);
    EXPECT_EQ(item.error().pathText(), "visible");

    // count is bad here too, but id is declared before it, so the missing id is what gets
    // reported.
    auto missingId = fromYAML<Item>("count: x\n");
    ASSERT_FALSE(missingId);
    EXPECT_EQ(missingId.error().kind, Kind::KeyNotFound);
    EXPECT_EQ(missingId.error().key, "id");
}

TEST(RecordCoding, EnumerationErrorNamesTypeAndText) {
    auto item = fromJSON<Item>(R"({"id":"a","flavor":"bitter"})");
    ASSERT_FALSE(item);
    EXPECT_EQ(item.error().description, "Cannot initialize Flavor from invalid String value bitter");
}

TEST(RecordCoding, JSONIsStrict) {
    // Numbers and booleans are not taken from text as in YAML, and 5.0 is refused for an integer
    // field although it is whole.
    const coding_test::DecodeFailureCase cases[] = {
        {"", R"({"id":7})", Kind::TypeMismatch, "id"},
        {"", R"({"id":"a","label":5})", Kind::TypeMismatch, "label"},
        {"", R"({"id":"a","count":"5"})", Kind::TypeMismatch, "count"},
        {"", R"({"id":"a","count":5.0})", Kind::TypeMismatch, "count"},
        {"", R"({"id":"a","visible":"true"})", Kind::TypeMismatch, "visible"},
        {"", R"({"id":"a","visible":1})", Kind::TypeMismatch, "visible"},
    };
    coding_test::expectJSONDecodeFailures<Item>(cases);
    // The one widening allowed is from an integer to a double field. Keys that the record does not
    // declare are skipped.
    auto integerForDouble = fromJSON<Item>(R"({"id":"a","timeout":2,"unknown":[1,2]})");
    ASSERT_TRUE(integerForDouble);
    EXPECT_EQ(integerForDouble->timeout, 2.0);
}

TEST(RecordCoding, EncodesInWritingOrderAndLeavesAbsentOut) {
    // Members left unset must not appear, not even as null. headers comes out sorted because
    // std::map sorts its keys, and repeat comes last through encodeOrder.
    Item item;
    item.id = "a";
    item.repeat = "once";
    item.count = -3;
    item.spaceID = 18446744073709551615ull;
    item.headers = std::map<std::string, std::string>{{"b", "2"}, {"a", "1"}};
    EXPECT_EQ(
        coding_test::jsonText(codec::encodeJSON(item)),
        R"({"id":"a","label":"","count":-3,"spaceID":18446744073709551615,"headers":{"a":"1","b":"2"},"repeat":"once"})");
}

TEST(RecordCoding, JSONRoundTripIsExact) {
    // The keys are already in writing order, so the output can be compared as text. count is the
    // lowest signed integer, and spaceID is 2^63, which fits only an unsigned one.
    const char* text =
        R"({"id":"p","buttons":[{"id":"a","label":"","visible":false,"count":-9223372036854775808,"timeout":0.1,"spaceID":9223372036854775808,"flavor":"sweet","steps":[{"buttonId":"b","delay":250}]}]})";
    auto page = fromJSON<Page>(text);
    ASSERT_TRUE(page) << page.error().describe();
    EXPECT_EQ(coding_test::jsonText(codec::encodeJSON(*page)), text);
}

TEST(RecordCoding, YAMLTextRoundTripKeepsTextsThatLookLikeOtherTypes) {
    Page page{"p", {}};
    // Written without quotes, these would come back as something else: ~, null and the empty text
    // as an absent prompt, "a: b" as a mapping, "- a" as a list and #c as a comment. The writer
    // has to quote or escape wherever the plain form would change the meaning.
    for (const char* label :
         {"true", "123", "~", "", "yes", "null", "1.5", "0x10", "- a", "a: b", "#c", "😀 party", "two\nlines\n"}) {
        Item item;
        item.id = label;
        item.label = label;
        item.prompt = label;
        page.buttons.push_back(item);
    }
    page.buttons.back().spaceID = UINT64_MAX;
    page.buttons.back().timeout = 0.5;
    auto text = codec::encodeYAMLText(page);
    ASSERT_TRUE(text) << text.error().describe();
    EXPECT_NE(text->find("😀 party"), std::string::npos) << "non-ASCII text is written as is";
    auto decoded = fromYAML<Page>(*text);
    ASSERT_TRUE(decoded) << decoded.error().describe() << "\n" << *text;
    EXPECT_EQ(*decoded, page) << *text;
}

// Encoding to a JSON tree accepts the infinity; it is the step from tree to text that fails.
// encodeYAMLText does both steps and so returns the error itself.
TEST(RecordCoding, NonFiniteNumbersHaveNoText) {
    Item item;
    item.id = "a";
    item.timeout = std::numeric_limits<double>::infinity();
    auto yaml = codec::encodeYAMLText(item);
    ASSERT_FALSE(yaml);
    EXPECT_EQ(yaml.error().kind, yaml::YAMLError::Kind::Representer);
    EXPECT_FALSE(toJSONText(codec::encodeJSON(item)));
    // The tree keeps YAML's own spelling, which the readers refuse.
    EXPECT_EQ(codec::yamlNumberText(JSONValue(-std::numeric_limits<double>::infinity())), "-.inf");
    EXPECT_FALSE(fromYAML<Item>("id: a\ntimeout: " + codec::yamlNumberText(JSONValue(std::nan("")))));
}

TEST(RecordCoding, AliasesAndMergeKeysFeedRecords) {
    auto page = fromYAML<Page>(
        "base: &base {label: Shared, count: 2}\n"
        "id: p\n"
        "buttons:\n"
        "  - <<: *base\n"
        "    id: a\n"
        "    count: 5\n"
        "  - *base\n");
    ASSERT_FALSE(page) << "the second button is the anchored mapping itself, which has no id";
    EXPECT_EQ(page.error().kind, Kind::KeyNotFound);
    // Index 1 shows that the first button was accepted: it has its own id and takes the label from
    // the merged mapping. The key base is not a field of Page and is ignored.
    EXPECT_EQ(page.error().pathText(), "buttons.1");

    auto merged = fromYAML<Page>(
        "base: &base {label: Shared, count: 2}\nid: p\nbuttons:\n  - <<: *base\n    id: a\n    count: 5\n");
    ASSERT_TRUE(merged) << merged.error().describe();
    EXPECT_EQ(merged->buttons[0].label, "Shared");
    // A key written in the mapping itself wins over the merged one, so count is 5 and not 2, even
    // though the merge comes first in the text.
    EXPECT_EQ(merged->buttons[0].count, 5);
}

TEST(RecordCoding, FreeFormYAMLUsesCoreSchemaTypes) {
    // With JSONValue as the target no field asks for a type, so the spelling decides: 1 is an
    // integer, '1' in quotes is text, and ~ is kept as a null member and not dropped.
    auto document = yaml::parse("a: 1\nb: '1'\nc: true\nd: ~\ne: [1.5, x]\nf: 18446744073709551615\n");
    ASSERT_TRUE(document);
    auto value = codec::decodeYAML<JSONValue>((*document)->root());
    ASSERT_TRUE(value);
    EXPECT_EQ(coding_test::jsonText(*value),
              R"({"a":1,"b":"1","c":true,"d":null,"e":[1.5,"x"],"f":18446744073709551615})");
}

}  // namespace
}  // namespace corvane
