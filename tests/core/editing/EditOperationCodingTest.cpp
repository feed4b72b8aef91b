/*
 * Checks the JSON form of edit operations, with their targets, destinations, items and field
 * values. Round-trip tests decode a text, encode the result and expect the same text again, key
 * order included. An op or kind key picks the case and so decides which other keys are read. A
 * field value has no such key, and its case follows from the JSON value alone. Other tests pin the
 * kind, path and description of decoding errors, and the rules for equality and hashing.
 */
#include "core/editing/EditOperation.h"
#include "tests/core/editing/EditTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace corvane {
namespace {

using edit_test::fromJSON;
using edit_test::jsonText;
using Kind = codec::DecodingError::Kind;

// ---- Operations

TEST(EditOperationCoding, EachCaseEncodesOpFirstThenItsKeysAndDecodesBackEqual) {
    // The comparison is literal, so these texts have to follow the encoder's key order. Optional
    // parts that aren't set are left out: a section goes to a destination without sectionId, and a
    // page to one that has only an index.
    const std::vector<std::string> texts = {
        R"({"op":"insert","item":{"kind":"button","button":{"id":"b1","label":"Go","icon":"","action":"inject"}},)"
        R"("destination":{"pageId":"p1","sectionId":"s1","index":2}})",
        R"({"op":"insert","item":{"kind":"section","section":{"id":"s1","label":"S","buttons":[]}},)"
        R"("destination":{"pageId":"p1","index":0}})",
        R"({"op":"insert","item":{"kind":"page","page":{"id":"p9","buttons":[]}},"destination":{"index":1}})",
        R"({"op":"update","target":{"kind":"button","id":"b1"},"fields":{"color":null,"count":3,"label":"X"}})",
        R"({"op":"move","target":{"kind":"section","id":"s1"},"destination":{"pageId":"p2","index":0}})",
        R"({"op":"delete","target":{"kind":"chromeRow","id":"dock"}})",
    };
    for (const std::string& text : texts) {
        auto operation = fromJSON<EditOperation>(text);
        ASSERT_TRUE(operation) << operation.error().describe() << "\n" << text;
        EXPECT_EQ(jsonText(*operation), text);
        // Matching text doesn't prove that two decoded operations compare equal, so that is
        // checked separately.
        EXPECT_EQ(fromJSON<EditOperation>(jsonText(*operation)), operation);
    }
}

TEST(EditOperationCoding, BuiltOperationsEncodeAsTheirCase) {
    // remove() is written as null under its key. If the key were left out, the text would decode
    // to an update that doesn't mention color at all.
    EditOperation update = EditOperation::update({EditItemKind::button, "b1"}, {{"color", EditFieldValue::remove()}});
    EXPECT_EQ(jsonText(update), R"({"op":"update","target":{"kind":"button","id":"b1"},"fields":{"color":null}})");
    EXPECT_EQ(fromJSON<EditOperation>(jsonText(update)), update);

    EditOperation move = EditOperation::move({EditItemKind::page, "p1"}, {std::nullopt, std::nullopt, 3});
    EXPECT_EQ(jsonText(move), R"({"op":"move","target":{"kind":"page","id":"p1"},"destination":{"index":3}})");
    EXPECT_EQ(move.op(), EditOperation::Op::move);
}

TEST(EditOperationCoding, KeysOfOtherCasesAreIgnored) {
    // A delete reads only op and target. The 7 under fields would be refused in an update, but
    // here nothing looks at it.
    auto deletion =
        fromJSON<EditOperation>(R"({"op":"delete","target":{"kind":"page","id":"p1"},"fields":7,"item":null})");
    ASSERT_TRUE(deletion);
    EXPECT_EQ(*deletion, EditOperation::delete_({EditItemKind::page, "p1"}));

    // An item works the same way: kind selects button, so the text under page isn't decoded and
    // can't cause an error.
    auto item = fromJSON<EditItem>(R"({"kind":"button","button":{"id":"b1"},"page":"not a page"})");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->kind(), EditItemKind::button);
    EXPECT_EQ(item->id(), "b1");
}

TEST(EditOperationCoding, MalformedOperationsFailWithTheDecodersErrors) {
    // After its first member a case gives the input, the error kind, the path, and then the
    // missing key or the description. For a missing key the path stops at the parent, so a target
    // without an id gives path target and key id. For a bad value the path leads to the value
    // itself, as destination.index does for the string "1".
    const coding_test::DecodeFailureCase cases[] = {
        {"", R"({"target":{"kind":"page","id":"p"}})", Kind::KeyNotFound, "", "op"},
        {"", R"({"op":"rename","target":{"kind":"page","id":"p"}})", Kind::DataCorrupted, "op",
         "Cannot initialize Op from invalid String value rename"},
        {"", R"({"op":"Delete","target":{"kind":"page","id":"p"}})", Kind::DataCorrupted, "op",
         "Cannot initialize Op from invalid String value Delete"},
        {"", R"({"op":"move","target":{"kind":"page","id":"p"}})", Kind::KeyNotFound, "", "destination"},
        {"", R"({"op":"update","target":{"kind":"page","id":"p"}})", Kind::KeyNotFound, "", "fields"},
        {"", R"({"op":"delete","target":{"kind":"page"}})", Kind::KeyNotFound, "target", "id"},
        {"", R"({"op":"delete","target":{"kind":"row","id":"p"}})", Kind::DataCorrupted, "target.kind",
         "Cannot initialize EditItemKind from invalid String value row"},
        {"", R"({"op":"move","target":{"kind":"page","id":"p"},"destination":{"pageId":"x"}})", Kind::KeyNotFound,
         "destination", "index"},
        {"", R"({"op":"move","target":{"kind":"page","id":"p"},"destination":{"index":"1"}})", Kind::TypeMismatch,
         "destination.index", ""},
        {"", R"({"op":"insert","item":{"button":{"id":"b"}},"destination":{"index":0}})", Kind::KeyNotFound, "item",
         "kind"},
        {"", R"({"op":"insert","item":{"kind":"chromeRow","button":{"id":"b"}},"destination":{"index":0}})",
         Kind::DataCorrupted, "item.kind", "A chrome row is a target only; it can't be inserted"},
        {"", R"({"op":"insert","item":{"kind":"button","page":{"id":"b"}},"destination":{"index":0}})",
         Kind::KeyNotFound, "item", "button"},
        {"", R"({"op":"insert","item":{"kind":"section","group":{"id":"s","buttons":[]}},"destination":{"index":0}})",
         Kind::KeyNotFound, "item", "section"},
    };
    // Names are matched exactly, so Delete isn't accepted for delete, and the content of a section
    // item has to be under section, not group.
    coding_test::expectJSONDecodeFailures<EditOperation>(cases);
}

TEST(EditOperationCoding, OneBadOperationFailsTheWholeList) {
    // The first entry is valid and the second has no target. No partial list comes back, and the
    // path 1 is the zero-based index of the entry that failed.
    auto list =
        fromJSON<std::vector<EditOperation>>(R"([{"op":"delete","target":{"kind":"page","id":"p"}},{"op":"delete"}])");
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error().pathText(), "1");
}

TEST(EditTargetAndDestination, CompareAndHashByAllFields) {
    EditTarget target{EditItemKind::button, "b1"};
    EXPECT_EQ(target, (EditTarget{EditItemKind::button, "b1"}));
    EXPECT_NE(target, (EditTarget{EditItemKind::button, "B1"}));
    EXPECT_NE(target, (EditTarget{EditItemKind::section, "b1"}));
    // Equal targets must have equal hashes, or lookups in unordered containers would miss them.
    // Unequal targets may collide, so nothing is asserted about their hashes.
    EXPECT_EQ(std::hash<EditTarget>{}(target), std::hash<EditTarget>{}(EditTarget{EditItemKind::button, "b1"}));

    // A destination without a section differs from one whose section id is set, whatever text that
    // id holds.
    EXPECT_NE((EditDestination{"p1", std::nullopt, 0}), (EditDestination{"p1", "", 0}));
    EXPECT_EQ(jsonText(EditDestination{std::nullopt, std::nullopt, 4}), R"({"index":4})");
}

// ---- Field values

struct ValueCase {
    std::string json;
    EditFieldValue expected;
};

TEST(EditFieldValueCoding, ReadsEachJSONValueAsTheFirstFittingCase) {
    // The order in which cases are tried matters where several fit. 7 could be an integer or a
    // number and becomes an integer, while 7.0 stays a number. 18446744073709551615 is above the
    // int64 maximum of 9223372036854775807, so it becomes a number, and the nearest double is
    // 18446744073709551616. [] could be strings or records and becomes strings, whereas [{}] holds
    // an object and so gives records with one empty record.
    const std::vector<ValueCase> cases = {
        {"null", EditFieldValue::remove()},
        {"true", EditFieldValue::boolean(true)},
        {"7", EditFieldValue::integer(7)},
        {"-9223372036854775808", EditFieldValue::integer(INT64_MIN)},
        {"7.5", EditFieldValue::number(7.5)},
        {"7.0", EditFieldValue::number(7.0)},
        {"18446744073709551615", EditFieldValue::number(18446744073709551615.0)},
        {R"("7")", EditFieldValue::text("7")},
        {"[]", EditFieldValue::strings({})},
        {R"(["a","b"])", EditFieldValue::strings({"a", "b"})},
        {"{}", EditFieldValue::map({})},
        {R"({"k":"v"})", EditFieldValue::map({{"k", "v"}})},
        {R"([{"type":"app","delay":5,"on":false,"ratio":0.5}])",
         EditFieldValue::records({{{"type", EditFieldValue::text("app")},
                                   {"delay", EditFieldValue::integer(5)},
                                   {"on", EditFieldValue::boolean(false)},
                                   {"ratio", EditFieldValue::number(0.5)}}})},
        {"[{}]", EditFieldValue::records({{}})},
    };
    for (const ValueCase& valueCase : cases) {
        auto value = fromJSON<EditFieldValue>(valueCase.json);
        ASSERT_TRUE(value) << valueCase.json << ": " << value.error().describe();
        EXPECT_EQ(*value, valueCase.expected) << valueCase.json;
    }
}

TEST(EditFieldValueCoding, RefusesValuesOutsideTheEightCasesWithTheirDescriptions) {
    // recordsText is for a list of objects in which some value is a field value but not a single
    // one: null, a list of strings, a map or nested records. valuesText is for input that fits no
    // case. [{"a":[1,2]}] belongs to the second group, because [1,2] isn't a field value even by
    // itself.
    const std::string recordsText(EditFieldValue::recordValuesDescription);
    const std::string valuesText(EditFieldValue::valueDescription);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"([{"a":null}])", recordsText},
        {R"([{"a":["x"]}])", recordsText},
        {R"([{"a":{"b":"c"}}])", recordsText},
        {R"([{"a":"x"},{"b":[{"c":1}]}])", recordsText},
        {R"([{"a":[1,2]}])", valuesText},
        {"[1,\"a\"]", valuesText},
        {"[1]", valuesText},
        {R"({"k":1})", valuesText},
        {R"([{"a":"x"},"b"])", valuesText},
        {"[[\"a\"]]", valuesText},
    };
    for (const auto& [json, description] : cases) {
        auto value = fromJSON<EditFieldValue>(json);
        ASSERT_FALSE(value) << json;
        EXPECT_EQ(value.error().kind, Kind::DataCorrupted) << json;
        EXPECT_EQ(value.error().description, description) << json;
    }
    // Inside an operation the error also tells which field was bad. The path ends at the field x
    // and doesn't go on to the list element.
    auto operation = fromJSON<EditOperation>(R"({"op":"update","target":{"kind":"page","id":"p"},"fields":{"x":[1]}})");
    ASSERT_FALSE(operation);
    EXPECT_EQ(operation.error().pathText(), "fields.x");
}

TEST(EditFieldValueCoding, EncodesEachCaseAndReadsItBack) {
    // All eight cases appear, and number appears twice: 2.5 has a fraction that marks it as a
    // number, while 1.0 depends on how it is written.
    const std::vector<EditFieldValue> values = {
        EditFieldValue::text("a"),         EditFieldValue::boolean(false),
        EditFieldValue::integer(-3),       EditFieldValue::number(2.5),
        EditFieldValue::number(1.0),       EditFieldValue::strings({"x"}),
        EditFieldValue::map({{"k", "v"}}), EditFieldValue::records({{{"n", EditFieldValue::integer(1)}}}),
        EditFieldValue::remove(),
    };
    for (const EditFieldValue& value : values) {
        auto decoded = fromJSON<EditFieldValue>(jsonText(value));
        ASSERT_TRUE(decoded) << jsonText(value);
        EXPECT_EQ(*decoded, value) << jsonText(value);
    }
    // The decimal point keeps a whole number in its case. Written as 1 it would be read back as an
    // integer, which isn't equal to number(1.0).
    EXPECT_EQ(jsonText(EditFieldValue::number(1.0)), "1.0");
    EXPECT_EQ(jsonText(EditFieldValue::remove()), "null");
}

TEST(EditFieldValueCoding, RecordsWithNestedValuesEncodeButDoNotDecode) {
    // A record built in code can hold any field value, and the encoder writes it as it stands. The
    // decoder takes only text, booleans, integers and numbers inside a record, so this value can't
    // make the round trip.
    auto nested = EditFieldValue::records({{{"list", EditFieldValue::strings({"a"})}}});
    EXPECT_EQ(jsonText(nested), R"([{"list":["a"]}])");
    EXPECT_FALSE(fromJSON<EditFieldValue>(jsonText(nested)));
}

TEST(EditFieldValue, EqualityKeepsIntegersAndNumbersApart) {
    // The case is compared before the value, so integer 1 and number 1.0 differ. Within number the
    // rules of double apply: 0.0 equals -0.0, and NaN isn't equal even to itself, so an update
    // holding NaN wouldn't equal its own copy.
    EXPECT_NE(EditFieldValue::integer(1), EditFieldValue::number(1.0));
    EXPECT_EQ(EditFieldValue::number(0.0), EditFieldValue::number(-0.0));
    EXPECT_NE(EditFieldValue::number(NAN), EditFieldValue::number(NAN));
    EXPECT_EQ(EditFieldValue::remove(), EditFieldValue::remove());
    // Both lists are empty, but they belong to different cases and so differ.
    EXPECT_NE(EditFieldValue::strings({}), EditFieldValue::records({}));

    // Text and numbers are single values. Lists, maps and records aren't, even when they are
    // empty, and neither is remove().
    EXPECT_TRUE(EditFieldValue::text("").isSingleValue());
    EXPECT_TRUE(EditFieldValue::number(1).isSingleValue());
    EXPECT_FALSE(EditFieldValue::strings({}).isSingleValue());
    EXPECT_FALSE(EditFieldValue::map({}).isSingleValue());
    EXPECT_FALSE(EditFieldValue::records({}).isSingleValue());
    EXPECT_FALSE(EditFieldValue::remove().isSingleValue());
}

}  // namespace
}  // namespace corvane
