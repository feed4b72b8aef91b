/*
 * Checks the JSON reader and writer against each other and at their limits. parseJSON gives a
 * value or an error with a message and a byte offset, and toJSONText gives text or an error; the
 * helpers below unwrap both, so that tests can chain them into round trips. The two sides treat
 * ill-formed UTF-8 differently: the reader refuses it, while the writer replaces it and still
 * produces text that the reader accepts.
 */
#include "core/codec/JSONText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace corvane {
namespace {

// A refusal is recorded as a test failure with the reader's message, and null is returned, so the
// calling test carries on without touching an empty result.
JSONValue parsed(std::string_view text) {
    auto value = parseJSON(text);
    EXPECT_TRUE(value.has_value()) << text << ": " << (value ? "" : value.error().message);
    return value ? *value : JSONValue();
}

std::string written(const JSONValue& value) {
    auto text = toJSONText(value);
    EXPECT_TRUE(text.has_value()) << (text ? "" : text.error().message);
    return text.value_or("");
}

// The spelling decides the kind, not the value: 2.0 and 1e3 are whole but have a fraction or an
// exponent, so they are doubles. -0 has neither and becomes the int 0, without its sign.
TEST(JSONTextTest, NumbersWithoutFractionAreIntsAndOthersDoubles) {
    JSONValue value = parsed(R"([1, 2.5, "42", true, null, {"a": []}, 2.0, 1e3, -0])");
    const JSONArray& items = value.asArray();
    ASSERT_EQ(items.size(), 9U);
    EXPECT_EQ(items[0].kind(), JSONValue::Kind::Int);
    EXPECT_EQ(items[1].kind(), JSONValue::Kind::Double);
    EXPECT_EQ(items[2], JSONValue("42"));
    EXPECT_EQ(items[3], JSONValue(true));
    EXPECT_TRUE(items[4].isNull());
    EXPECT_EQ(items[5], JSONValue(JSONObject{{"a", JSONArray{}}}));
    EXPECT_EQ(items[6], JSONValue(2.0));
    EXPECT_EQ(items[7], JSONValue(1000.0));
    EXPECT_EQ(items[8], JSONValue(0));
}

TEST(JSONTextTest, NumbersRoundTripExactly) {
    struct Case {
        const char* text;
        JSONValue::Kind kind;
        const char* written;
    };
    // Ints reach from -2^63 to 2^64 - 1, and one step beyond either end gives a double. Such
    // doubles are written with ".0" so that they are read back as doubles. -9223372036854775809
    // has no exact double and rounds to -2^63, hence the different digits in its written text.
    const Case cases[] = {
        {"9223372036854775807", JSONValue::Kind::Int, "9223372036854775807"},
        {"-9223372036854775808", JSONValue::Kind::Int, "-9223372036854775808"},
        {"18446744073709551615", JSONValue::Kind::Int, "18446744073709551615"},
        {"18446744073709551616", JSONValue::Kind::Double, "18446744073709551616.0"},
        {"-9223372036854775809", JSONValue::Kind::Double, "-9223372036854775808.0"},
        {"1.0", JSONValue::Kind::Double, "1.0"},
        {"-0.0", JSONValue::Kind::Double, "-0.0"},
        {"1e3", JSONValue::Kind::Double, "1000.0"},
        {"0.1", JSONValue::Kind::Double, "0.1"},
        {"1e300", JSONValue::Kind::Double, "1e+300"},
        {"5e-324", JSONValue::Kind::Double, "5e-324"},
        {"0.30000000000000004", JSONValue::Kind::Double, "0.30000000000000004"},
    };
    for (const Case& c : cases) {
        JSONValue value = parsed(c.text);
        EXPECT_EQ(value.kind(), c.kind) << c.text;
        // This comparison of texts is the one that guards the sign of -0.0, because 0.0 and -0.0
        // are equal as values.
        EXPECT_EQ(written(value), c.written) << c.text;
        EXPECT_EQ(parsed(written(value)), value) << c.text;
    }
    EXPECT_EQ(parsed("18446744073709551615").uintValue(), std::numeric_limits<std::uint64_t>::max());
}

// One bad number anywhere inside a value makes the whole value unwritable, and isWritableAsJSON
// has to agree with toJSONText about it. The text "inf" is an ordinary string and passes.
TEST(JSONTextTest, NonFiniteDoublesAreRefusedBothWays) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const struct {
        JSONValue value;
        const char* message;
    } cases[] = {
        {JSONArray{1, infinity}, "Number inf is not finite."},
        {JSONObject{{"a", JSONObject{{"b", -infinity}}}}, "Number -inf is not finite."},
        {std::numeric_limits<double>::quiet_NaN(), "Number nan is not finite."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toJSONText(c.value), std::unexpected(JSONWriteError{c.message})) << c.message;
        EXPECT_FALSE(isWritableAsJSON(c.value)) << c.message;
    }
    EXPECT_TRUE(isWritableAsJSON(JSONArray{1.5, JSONObject{{"a", 1}}, "inf"}));
    // A number too large for a double is refused rather than read as infinity.
    EXPECT_FALSE(parseJSON("1e400").has_value());
}

TEST(JSONTextTest, RepeatedKeyKeepsFirstPositionAndLastValue) {
    EXPECT_EQ(written(parsed(R"({"a":1,"b":2,"a":3})")), R"({"a":3,"b":2})");

    // Beyond the small-object path: many members, every tenth key repeated at the end.
    std::string text = "{";
    // Finding each key by a scan of the members before it would take over a billion comparisons at
    // this size.
    constexpr int count = 50'000;
    for (int i = 0; i < count; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    for (int i = 0; i < count; i += 10) text += "\"k" + std::to_string(i) + "\":\"again\",";
    // Every member was added with a trailing comma, so the last comma becomes the closing brace.
    text.back() = '}';
    JSONValue value = parsed(text);
    const JSONObject& object = value.asObject();
    ASSERT_EQ(object.size(), static_cast<std::size_t>(count));
    // k0 was repeated and has the later value in its old place; k1 is no multiple of ten and keeps
    // its own. With k49999 still last, none of the 5,000 repeats was appended as a new member.
    EXPECT_EQ(object.members()[0], JSONObject::Member("k0", "again"));
    EXPECT_EQ(object.members()[1], JSONObject::Member("k1", 1));
    EXPECT_EQ(object.members()[count - 1], JSONObject::Member("k49999", 49999));
}

TEST(JSONTextTest, WriterKeepsOrderAndEscapesWhatItMust) {
    JSONObject object;
    object.append("z", 1);
    object.append("a", JSONArray{true, false, nullptr, 1.5});
    object.append("text", "quote\" backslash\\ slash/ \b\f\n\r\t \x01\x1f \x7f caf\xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_EQ(written(object),
              R"({"z":1,"a":[true,false,null,1.5],"text":"quote\" backslash\\ slash/ \b\f\n\r\t \u0001\u001f )"
              "\x7f caf\xC3\xA9 \xF0\x9F\x98\x80\"}");
    EXPECT_EQ(parsed(written(object)), JSONValue(object));
}

// A sequence that starts validly and breaks off counts as one error, so E2 82 gives one
// replacement. A byte that cannot belong to any valid sequence where it stands is replaced alone:
// after F4, 90 is out of range, so F4 90 80 80 gives four.
TEST(JSONTextTest, WriterReplacesIllFormedUTF8) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string text;
        std::string written;
    };
    // The first literal is split because a hex escape takes in all hex digits that follow it, and
    // the b would become part of \xFF.
    const Case cases[] = {
        {"a\xFF"
         "b",
         "a" + fffd + "b"},
        {"\xC3", fffd},  // truncated at the end
        {"\xE2\x82"
         "x",
         fffd + "x"},                                     // truncated sequence is one replacement
        {"\xC0\xAF", fffd + fffd},                        // overlong form
        {"\xED\xA0\x80", fffd + fffd + fffd},             // encoded surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
        {"\x80", fffd},                                   // lone continuation byte
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},         // U+10FFFF itself is fine
    };
    for (const Case& c : cases) {
        const std::string text = written(JSONValue(c.text));
        EXPECT_EQ(text, "\"" + c.written + "\"") << testing::PrintToString(c.text);
        EXPECT_TRUE(parseJSON(text).has_value()) << testing::PrintToString(c.text);
    }
}

TEST(JSONTextTest, InvalidTextIsRefusedWithAMessage) {
    const char* frames[] = {
        "",
        "{",
        "[1,]",
        "{\"a\" 1}",
        "tru",
        "{} {}",
        "\"\xC3\x28\"",      // ill-formed UTF-8
        "\"\xC0\xAF\"",      // overlong
        "\"\xED\xA0\x80\"",  // encoded surrogate
        "\"\\ud800\"",       // lone surrogate escape
        "\"tab\tinside\"",   // raw control character
        "{\"a\":1}\x80",
    };
    for (const char* frame : frames) {
        auto value = parseJSON(frame);
        ASSERT_FALSE(value.has_value()) << testing::PrintToString(std::string(frame));
        EXPECT_FALSE(value.error().message.empty());
        // The reader's messages must be its own wording, without the prefix that nlohmann puts on
        // its exception texts.
        EXPECT_EQ(value.error().message.find("[json.exception"), std::string::npos) << value.error().message;
    }
    // The offset is that of the offending byte, or the end of the text.
    EXPECT_EQ(parseJSON("[1,]").error().offset, 3U);
    // Offsets count from 0: the second opening brace is byte 3, after "{} ". A text that merely
    // stops, such as "{", is reported at its length, 1.
    EXPECT_EQ(parseJSON("{} {}").error().offset, 3U);
    EXPECT_EQ(parseJSON("{").error().offset, 1U);
}

// Recursing once per level on a million open brackets could exhaust the stack, so the limit has to
// stop the reader early. With 128 levels allowed, the objects fail at byte 640 (five bytes a
// level) and the mixed text at byte 384 (six bytes for two levels), both below the 1000 checked
// here.
TEST(JSONTextTest, NestingBeyondTheLimitIsRefusedWithoutRecursion) {
    struct Case {
        const char* name;
        std::string frame;
    };
    std::string objects;
    while (objects.size() < 1'000'000) objects += "{\"a\":";
    std::string mixed;
    while (mixed.size() < 1'000'000) mixed += "[{\"k\":";
    const Case cases[] = {
        {"arrays", std::string(1'000'000, '[')},
        {"objects", objects},
        {"mixed", mixed},
    };
    for (const Case& c : cases) {
        auto value = parseJSON(c.frame);
        ASSERT_FALSE(value.has_value()) << c.name;
        EXPECT_NE(value.error().message.find("nesting"), std::string::npos) << c.name;
        EXPECT_LT(value.error().offset, 1000U) << c.name;
    }
    // The 128 permitted brackets are bytes 0 to 127, so the first one too many is byte 128.
    EXPECT_EQ(parseJSON(std::string(1'000'000, '[')).error().offset, 128U);
}

TEST(JSONTextTest, DepthLimitIsInclusive) {
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(parseJSON(nested(128)).has_value());
    EXPECT_FALSE(parseJSON(nested(129)).has_value());

    // The object and the array make two levels, and brackets inside a string count for nothing. In
    // the refused text the inner object would be the third level, and its brace is byte 6.
    JSONParseLimits shallow{.maxDepth = 2};
    EXPECT_TRUE(parseJSON(R"({"a":[1, "[[[["]})", shallow).has_value());
    auto refused = parseJSON(R"({"a":[{"b":1}]})", shallow);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().offset, 6U);
}

TEST(JSONTextTest, ParseAndWriteRoundTrip) {
    const char* text =
        R"({"jsonrpc":"2.0","id":"req-1","params":{"list":[1,-2,3.25,"\u00e9\ud83d\ude00",{"deep":[[[]]]}],)"
        R"("empty":{},"flag":false,"nothing":null}})";
    JSONValue value = parsed(text);
    EXPECT_EQ(parsed(written(value)), value);
    EXPECT_EQ(value.find("params")->find("list")->asArray()[3], JSONValue("\xC3\xA9\xF0\x9F\x98\x80"));
}

}  // namespace
}  // namespace corvane
