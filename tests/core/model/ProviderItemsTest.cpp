/*
 * Checks how detail fields, provider actions, typed action values and refresh scopes are read from
 * text, compared, hashed and written back. Most tests decode a short JSON text, look at the value
 * or the error, and compare the re-encoded text exactly, which also fixes the key order. Errors
 * are judged by kind and by key or path, since those tell a user which entry to correct.
 */
#include "core/model/ActionResult.h"
#include "core/model/ActionValue.h"
#include "core/model/DetailField.h"
#include "core/model/ProviderAction.h"
#include "core/model/RefreshScope.h"

#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unordered_set>

namespace corvane {
namespace {

using coding_test::DecodeFailureCase;
using coding_test::expectJSONDecodeFailures;
using coding_test::fromJSON;
using coding_test::fromYAML;
using coding_test::jsonText;
using Kind = codec::DecodingError::Kind;

TEST(DetailFieldTest, CodingAndRequiredKeys) {
    // The keys arrive shuffled and leave in a fixed order. The absent icon is left out on writing,
    // not written as null.
    auto field = fromJSON<DetailField>(R"({"valueType":"date","id":"c","value":"2026-03-01","label":"Created"})");
    ASSERT_TRUE(field) << field.error().describe();
    EXPECT_EQ(jsonText(*field), R"({"id":"c","label":"Created","value":"2026-03-01","valueType":"date"})");

    auto missingValue = fromJSON<DetailField>(R"({"id":"c","label":"Created","icon":"calendar"})");
    ASSERT_FALSE(missingValue);
    EXPECT_EQ(missingValue.error().kind, Kind::KeyNotFound);
    EXPECT_EQ(missingValue.error().key, "value");

    // An unquoted YAML 12 is accepted for a text field and keeps its spelling, "12". A null icon
    // reads the same as an absent one.
    auto fromDeck = fromYAML<DetailField>("id: n\nlabel: Count\nvalue: 12\nicon: ~\n");
    ASSERT_TRUE(fromDeck) << fromDeck.error().describe();
    EXPECT_EQ(fromDeck->value, "12");
    EXPECT_EQ(fromDeck->icon, std::nullopt);
}

TEST(ProviderActionTest, CodingAndConfirmation) {
    auto action = fromJSON<ProviderAction>(R"({"id":"rm","label":"Delete","icon":"trash","destructive":true})");
    ASSERT_TRUE(action) << action.error().describe();
    EXPECT_EQ(jsonText(*action), R"({"id":"rm","label":"Delete","icon":"trash","destructive":true})");

    // The destructive flag has no default: leaving it out is an error, so an action can't pass as
    // harmless by omission.
    auto noDestructive = fromJSON<ProviderAction>(R"({"id":"rm","label":"Delete"})");
    ASSERT_FALSE(noDestructive);
    EXPECT_EQ(noDestructive.error().key, "destructive");

    struct Case {
        bool destructive;
        std::optional<bool> confirm;
        bool expected;
    };
    // Confirmation is needed when either flag is true. An explicit confirm of false can't switch
    // it off for a destructive action, as the fourth case shows.
    for (const Case& c : {Case{false, std::nullopt, false}, Case{false, false, false}, Case{false, true, true},
                          Case{true, false, true}, Case{true, std::nullopt, true}}) {
        ProviderAction a{.id = "a", .label = "A", .destructive = c.destructive, .confirm = c.confirm};
        EXPECT_EQ(a.requiresConfirmation(), c.expected) << c.destructive << " " << c.confirm.value_or(2);
    }
}

TEST(ProviderItemsTest, EqualValuesHashAlike) {
    DetailField field{.id = "a", .label = "A", .value = "1"};
    DetailField other = field;
    other.icon = "tag";
    // Three insertions must leave two entries. The repeated field collapses only if equal values
    // also hash alike, and the one with an icon stays apart only if equality looks at the icon.
    std::unordered_set<DetailField> fields{field, field, other};
    EXPECT_EQ(fields.size(), 2u);

    ProviderAction action{.id = "a", .label = "A", .destructive = false};
    ProviderAction confirming = action;
    confirming.confirm = false;  // present false differs from absent
    EXPECT_NE(action, confirming);
    std::unordered_set<ProviderAction> actions{action, action, confirming};
    EXPECT_EQ(actions.size(), 2u);
}

TEST(ActionValueTest, DecodesEachTypeAndEncodesBack) {
    struct Case {
        const char* json;
        ActionValue expected;
        const char* encoded;
    };
    // The type decides how the value is read, wherever it stands in the object. With "double", 3
    // becomes 3.0 and is written with its fraction, so it reads back as the same type. With
    // "null", a value such as 5 is ignored and no value key is written.
    const Case cases[] = {
        {R"({"type":"string","value":"hi"})", ActionValue::string("hi"), R"({"type":"string","value":"hi"})"},
        {R"({"value":3,"type":"int"})", ActionValue::integer(3), R"({"type":"int","value":3})"},
        {R"({"type":"double","value":3})", ActionValue::floating(3.0), R"({"type":"double","value":3.0})"},
        {R"({"type":"double","value":-0.25})", ActionValue::floating(-0.25), R"({"type":"double","value":-0.25})"},
        {R"({"type":"bool","value":true})", ActionValue::boolean(true), R"({"type":"bool","value":true})"},
        {R"({"type":"null","value":5})", ActionValue::null(), R"({"type":"null"})"},
        {R"({"type":"null"})", ActionValue::null(), R"({"type":"null"})"},
    };
    for (const auto& c : cases) {
        auto value = fromJSON<ActionValue>(c.json);
        ASSERT_TRUE(value) << c.json << " → " << value.error().describe();
        EXPECT_EQ(*value, c.expected) << c.json;
        EXPECT_EQ(jsonText(*value), c.encoded) << c.json;
    }
    // The type is part of the identity: the integer 1 and the double 1.0 are different values.
    EXPECT_NE(ActionValue::integer(1), ActionValue::floating(1.0));
    EXPECT_NE(ActionValue::boolean(false), ActionValue::null());
}

TEST(ActionValueTest, Failures) {
    // A missing key or an unknown type name is reported at the object, context.x, while a value of
    // the wrong kind is reported at the key that holds it, such as context.x.value. An absent
    // value gives KeyNotFound and a null one ValueNotFound.
    const DecodeFailureCase cases[] = {
        {"", R"({"context":{"x":{"value":1}}})", Kind::KeyNotFound, "context.x"},
        {"", R"({"context":{"x":{"type":"Int","value":1}}})", Kind::DataCorrupted, "context.x"},
        {"", R"({"context":{"x":{"type":"int"}}})", Kind::KeyNotFound, "context.x"},
        {"", R"({"context":{"x":{"type":"int","value":"3"}}})", Kind::TypeMismatch, "context.x.value"},
        {"", R"({"context":{"x":{"type":"int","value":3.5}}})", Kind::TypeMismatch, "context.x.value"},
        {"", R"({"context":{"x":{"type":"bool","value":null}}})", Kind::ValueNotFound, "context.x.value"},
        {"", R"({"context":{"x":{"type":3}}})", Kind::TypeMismatch, "context.x.type"},
        {"", R"({"context":{"x":"int"}})", Kind::TypeMismatch, "context.x"},
    };
    // The two map levels around the value put a prefix on each path, so the cases also show that
    // outer keys are kept in the error.
    expectJSONDecodeFailures<std::map<std::string, std::map<std::string, ActionValue>>>(cases);
    // The table above carries no message text, so the wording is checked here.
    auto capital = fromJSON<ActionValue>(R"({"type":"Int","value":1})");
    ASSERT_FALSE(capital);
    EXPECT_EQ(capital.error().description, "Unknown ActionValue type: Int");
}

// Scope names match exactly, case included. There is no fallback: "Page" fails the decode and
// doesn't turn into a default scope.
TEST(RefreshScopeTest, StrictText) {
    EXPECT_EQ(codec::enumFromRawText<RefreshScope>("page"), RefreshScope::page);
    EXPECT_EQ(codec::enumFromRawText<RefreshScope>("Page"), std::nullopt);
    EXPECT_EQ(jsonText(RefreshScope::group), R"("group")");
    auto bad = fromJSON<RefreshScope>(R"("Page")");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind, Kind::DataCorrupted);
}

}  // namespace
}  // namespace corvane
