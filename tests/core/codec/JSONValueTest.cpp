/*
 * Checks JSONValue and JSONObject as plain data: equality, typed access and changes to members.
 * Int and Double are separate kinds that never compare equal, even though the accessors give 3 for
 * 3.0 and 3.0 for 3. Int reaches beyond the signed range up to 2^64 - 1, so a caller may need
 * uintValue where intValue has nothing. Objects keep the order of their members but ignore it when
 * compared.
 */
#include "core/codec/JSONValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace corvane {
namespace {

// Member keyN holds the number N, and `reversed` appends the same members from last to first. The
// member numbered changedValueAt holds -1 instead, a value no other member has; the default -1
// matches no member, so nothing is changed.
JSONObject objectWithKeys(int count, bool reversed, int changedValueAt = -1) {
    JSONObject object;
    for (int i = 0; i < count; ++i) {
        int n = reversed ? count - 1 - i : i;
        object.append("key" + std::to_string(n), JSONValue(n == changedValueAt ? -1 : n));
    }
    return object;
}

TEST(JSONValueTest, EqualityComparesKindAndPayload) {
    struct Case {
        const char* name;
        JSONValue a;
        JSONValue b;
        bool equal;
    };
    // The unsigned 2^63 and the signed -2^63 have the same 64 bits, so equality has to take the
    // sign into account. Kinds count inside containers too: a member 1 differs from a member 1.0.
    const Case cases[] = {
        {"int never equals double", JSONValue(1), JSONValue(1.0), false},
        {"doubles by numeric value", JSONValue(0.0), JSONValue(-0.0), true},
        {"same int", JSONValue(42), JSONValue(42LL), true},
        {"unsigned in signed range is the same int", JSONValue(5UL), JSONValue(5), true},
        {"large unsigned", JSONValue(18446744073709551615ULL), JSONValue(18446744073709551615ULL), true},
        {"large unsigned vs int", JSONValue(9223372036854775808ULL),
         JSONValue(std::numeric_limits<std::int64_t>::min()), false},
        {"string vs text of number", JSONValue("1"), JSONValue(1), false},
        {"bool vs int", JSONValue(true), JSONValue(1), false},
        {"null vs empty string", JSONValue(), JSONValue(""), false},
        {"objects in different order", JSONObject{{"a", 1}, {"b", "x"}}, JSONObject{{"b", "x"}, {"a", 1}}, true},
        {"objects differing in one value", JSONObject{{"a", 1}, {"b", 2}}, JSONObject{{"b", 2}, {"a", 1.0}}, false},
        {"object with extra member", JSONObject{{"a", 1}}, JSONObject{{"a", 1}, {"b", 2}}, false},
        {"large objects in different order", objectWithKeys(40, false), objectWithKeys(40, true), true},
        {"large objects differing in one value", objectWithKeys(40, false), objectWithKeys(40, true, 17), false},
        {"arrays in order", JSONArray{1, "a", nullptr}, JSONArray{1, "a", nullptr}, true},
        {"arrays in other order", JSONArray{1, 2}, JSONArray{2, 1}, false},
        {"nested", JSONObject{{"list", JSONArray{JSONObject{{"x", 1}, {"y", 2}}}}},
         JSONObject{{"list", JSONArray{JSONObject{{"y", 2}, {"x", 1}}}}}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        // Checked from both sides because a one-way test could miss a difference: each member of
        // {"a":1} is also in {"a":1,"b":2}, but not the other way round.
        EXPECT_EQ(c.b == c.a, c.equal) << c.name;
    }
}

TEST(JSONValueTest, AccessorsGivePayloadOrNothing) {
    // A double gives an integer only when it is whole. Text and booleans are never converted, so
    // "3" and true have no integer.
    EXPECT_EQ(JSONValue(3.0).intValue(), 3);
    EXPECT_EQ(JSONValue(3.5).intValue(), std::nullopt);
    EXPECT_EQ(JSONValue(3).doubleValue(), 3.0);
    EXPECT_EQ(JSONValue(3).stringValue(), std::nullopt);
    EXPECT_EQ(JSONValue("3").intValue(), std::nullopt);
    EXPECT_EQ(JSONValue(true).intValue(), std::nullopt);
    EXPECT_EQ(JSONValue(true).boolValue(), true);
    EXPECT_EQ(JSONValue(nullptr).boolValue(), std::nullopt);

    // A double holding a whole number outside [-2^63, 2^63) has no integer.
    EXPECT_EQ(JSONValue(-9223372036854775808.0).intValue(), std::numeric_limits<std::int64_t>::min());
    // 2^63 is exact as a double but one above the largest signed integer. The range has to be
    // checked before the cast, since casting a double out of range is undefined in C++.
    EXPECT_EQ(JSONValue(9223372036854775808.0).intValue(), std::nullopt);
    EXPECT_EQ(JSONValue(std::numeric_limits<double>::infinity()).intValue(), std::nullopt);
    // Comparisons such as < and >= are false for NaN, so a range check that merely rejects values
    // too small or too large would let it through.
    EXPECT_EQ(JSONValue(std::numeric_limits<double>::quiet_NaN()).intValue(), std::nullopt);
}

TEST(JSONValueTest, UnsignedAboveSignedRangeIsAnExactInt) {
    JSONValue big(18446744073709551615ULL);
    EXPECT_EQ(big.kind(), JSONValue::Kind::Int);
    EXPECT_TRUE(big.isInt());
    // The kind Int does not promise a signed value: above 2^63 - 1 intValue is empty and only
    // uintValue answers. For negative numbers it is the reverse, so -1 does not wrap round to 2^64
    // - 1.
    EXPECT_EQ(big.intValue(), std::nullopt);
    EXPECT_EQ(big.uintValue(), 18446744073709551615ULL);

    EXPECT_EQ(JSONValue(-1).uintValue(), std::nullopt);
    EXPECT_EQ(JSONValue(7).uintValue(), 7U);
    EXPECT_EQ(JSONValue(7U).kind(), JSONValue::Kind::Int);
}

TEST(JSONValueTest, ObjectSetReplacesInPlaceAndEraseRemoves) {
    // The repeated "a" keeps its first position and takes the last value, so the list of three
    // gives two members.
    JSONObject object{{"a", 1}, {"b", 2}, {"a", 3}};
    ASSERT_EQ(object.size(), 2U);
    EXPECT_EQ(object.members()[0].first, "a");
    EXPECT_EQ(*object.find("a"), JSONValue(3));

    object.set("b", "x");
    object.set("c", nullptr);
    ASSERT_EQ(object.size(), 3U);
    EXPECT_EQ(object.members()[1].first, "b");
    EXPECT_EQ(object.members()[1].second, JSONValue("x"));
    EXPECT_TRUE(object.contains("c"));
    // A member set to null is still present: find gives a pointer to a null value, while an absent
    // key gives a null pointer.
    EXPECT_TRUE(object.find("c")->isNull());

    EXPECT_TRUE(object.erase("a"));
    EXPECT_FALSE(object.erase("a"));
    EXPECT_EQ(object.find("a"), nullptr);
    EXPECT_EQ(JSONValue(object).find("b")->stringValue(), "x");
    // Looking up a key in a value that is not an object gives a null pointer, so callers need not
    // check the kind first.
    EXPECT_EQ(JSONValue(1).find("b"), nullptr);
}

}  // namespace
}  // namespace corvane
