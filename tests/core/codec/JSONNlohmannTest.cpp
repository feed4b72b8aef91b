/*
 * Checks the conversion between nlohmann trees and JSONValue in both directions, above all for
 * numbers at the edges of the 64-bit and double ranges. fromNlohmann gives no value at all when
 * some part of the tree is not JSON, while toNlohmann keeps member order and number kinds. The two
 * are not exact inverses, since a whole float comes back as an int.
 */
#include "core/codec/JSONNlohmann.h"

#include "core/codec/JSONText.h"

#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace corvane {
namespace {

TEST(JSONNlohmannTest, FromNlohmannKeepsKindsAndExactIntegers) {
    struct Case {
        const char* name;
        nlohmann::json input;
        JSONValue expected;
    };
    // A float turns into an int only if it is whole and fits the signed 64-bit range: -2^63 is the
    // lowest such integer, but 2^63 is one above the highest and stays a double. 2^53 + 1 has no
    // exact double, so a detour through one would yield 9007199254740992.
    const Case cases[] = {
        {"boolean stays bool", true, JSONValue(true)},
        {"whole float gives int", 3.0, JSONValue(3)},
        {"fraction stays double", 2.5, JSONValue(2.5)},
        {"2^63 as float is a double", 9223372036854775808.0, JSONValue(9223372036854775808.0)},
        {"-2^63 as float is an int", -9223372036854775808.0, JSONValue(std::numeric_limits<std::int64_t>::min())},
        {"largest signed integer", std::numeric_limits<std::int64_t>::max(),
         JSONValue(std::numeric_limits<std::int64_t>::max())},
        {"largest unsigned integer", std::numeric_limits<std::uint64_t>::max(),
         JSONValue(std::numeric_limits<std::uint64_t>::max())},
        {"2^53 + 1 stays exact", 9007199254740993LL, JSONValue(9007199254740993LL)},
        {"null", nullptr, JSONValue()},
        {"text", "hi", JSONValue("hi")},
        {"containers", nlohmann::json::parse(R"({"b":[1,"x",null],"a":{}})"),
         JSONObject{{"a", JSONObject{}}, {"b", JSONArray{1, "x", nullptr}}}},
    };
    for (const Case& c : cases) {
        auto converted = fromNlohmann(c.input);
        ASSERT_TRUE(converted.has_value()) << c.name;
        EXPECT_EQ(*converted, c.expected) << c.name;
    }
}

TEST(JSONNlohmannTest, AnythingNotJSONMakesTheWholeTreeAbsent) {
    // The 1 beside the binary value is valid, yet the result is absent as a whole and not a
    // shortened list.
    nlohmann::json list = nlohmann::json::array({1, nlohmann::json::binary({1, 2, 3})});
    EXPECT_EQ(fromNlohmann(list), std::nullopt);

    nlohmann::ordered_json object;
    object["ok"] = 1;
    object["bad"] = nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    EXPECT_EQ(fromNlohmann(object), std::nullopt);
}

TEST(JSONNlohmannTest, ToNlohmannKeepsOrderAndExactNumbers) {
    auto value = parseJSON(R"({"z":18446744073709551615,"a":-9223372036854775808,"m":[1.0,2,"t",false,null]})");
    ASSERT_TRUE(value.has_value());
    // The ordered type is needed here: plain nlohmann::json sorts its keys and would give a, m, z.
    nlohmann::ordered_json converted = toNlohmann(*value);
    EXPECT_EQ(converted.dump(), R"({"z":18446744073709551615,"a":-9223372036854775808,"m":[1.0,2,"t",false,null]})");
    EXPECT_TRUE(converted["m"][0].is_number_float());
    EXPECT_TRUE(converted["m"][1].is_number_integer());

    // Back again: 1.0 comes back as the int 1, by the serializer tree's rule.
    auto back = fromNlohmann(converted);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back->find("z"), JSONValue(18446744073709551615ULL));
    EXPECT_EQ(back->find("m")->asArray()[0], JSONValue(1));
    EXPECT_EQ(coding_test::jsonText(*back),
              R"({"z":18446744073709551615,"a":-9223372036854775808,"m":[1,2,"t",false,null]})");
}

}  // namespace
}  // namespace corvane
