/*
 * Checks the injection settings block: its default, its strict decoding from YAML and JSON, and
 * the range of its cooldown. Decoding keeps the number as written and leaves the verdict to
 * isValid, whereas the constructor clamps it. The written form is compared as exact JSON text, so
 * key order counts too.
 */
#include "core/model/InjectionConfig.h"
#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

using namespace coding_test;
using Kind = codec::DecodingError::Kind;

// A valid block that the failure cases cut up line by line, so each line must keep its exact text
// and its newline.
constexpr const char* completeBlock = "mode: keystrokes\nplainText: false\nappendNewline: true\ncooldownMs: 400\n";

TEST(InjectionConfig, DefaultBlock) {
    InjectionConfig standard = InjectionConfig::defaultValue();
    EXPECT_EQ(standard.mode, InjectionMode::clipboard);
    EXPECT_TRUE(standard.plainText);
    EXPECT_FALSE(standard.appendNewline);
    EXPECT_EQ(standard.cooldownMs, 250);
    EXPECT_TRUE(standard.isValid());
    EXPECT_EQ(jsonText(standard), R"({"mode":"clipboard","plainText":true,"appendNewline":false,"cooldownMs":250})");
}

// The keys are deliberately in reverse order: the output must follow the declaration, not the
// input.
TEST(InjectionConfig, DecodesAPresentBlockAsWrittenInDeclarationOrder) {
    InjectionConfig block =
        decodedYAML<InjectionConfig>("cooldownMs: 400\nappendNewline: true\nplainText: false\nmode: keystrokes\n");
    EXPECT_EQ(block, (InjectionConfig{InjectionMode::keystrokes, false, true, 400}));
    EXPECT_EQ(jsonText(block), R"({"mode":"keystrokes","plainText":false,"appendNewline":true,"cooldownMs":400})");
}

TEST(InjectionConfig, EveryKeyIsRequiredAndModeIsStrict) {
    // Removes one whole line from the complete block. The line has to occur in it exactly, since
    // erase throws std::out_of_range when find returns npos.
    auto without = [](const std::string& line) {
        std::string text = completeBlock;
        text.erase(text.find(line), line.size());
        return text;
    };
    // A missing key is reported at the enclosing block, hence the empty path, while a null or bad
    // value is reported at its own key. Replacement lines go at the end, which is fine because key
    // order does not matter.
    const DecodeFailureCase cases[] = {
        {"no mode", without("mode: keystrokes\n"), Kind::KeyNotFound, ""},
        {"no plainText", without("plainText: false\n"), Kind::KeyNotFound, ""},
        {"no appendNewline", without("appendNewline: true\n"), Kind::KeyNotFound, ""},
        {"no cooldownMs", without("cooldownMs: 400\n"), Kind::KeyNotFound, ""},
        {"null cooldownMs", without("cooldownMs: 400\n") + "cooldownMs: ~\n", Kind::ValueNotFound, "cooldownMs"},
        {"capitalised mode", without("mode: keystrokes\n") + "mode: Clipboard\n", Kind::DataCorrupted, "mode"},
        {"unknown mode", without("mode: keystrokes\n") + "mode: typing\n", Kind::DataCorrupted, "mode"},
        {"fractional cooldown", without("cooldownMs: 400\n") + "cooldownMs: 2.5\n", Kind::TypeMismatch, "cooldownMs"},
        {"flag as text", without("plainText: false\n") + "plainText: plain\n", Kind::TypeMismatch, "plainText"},
    };
    expectYAMLDecodeFailures<InjectionConfig>(cases);
    // The same strictness applies to JSON, where the message names the enum and the rejected text.
    auto capitalised =
        fromJSON<InjectionConfig>(R"({"mode":"Clipboard","plainText":true,"appendNewline":false,"cooldownMs":250})");
    ASSERT_FALSE(capitalised);
    EXPECT_EQ(capitalised.error().description, "Cannot initialize InjectionMode from invalid String value Clipboard");
    EXPECT_EQ(codec::enumFromRawText<InjectionMode>("Clipboard"), std::nullopt);
}

// A decoded block must be written back unchanged, so an out-of-range cooldown survives decoding
// and is only flagged. For 6000, decoding keeps 6000 with isValid false, while the constructor
// stores 5000.
TEST(InjectionConfig, DecodingKeepsTheCooldownAndOnlyTheConstructorClamps) {
    struct Case {
        std::int64_t written;
        bool valid;
        std::int64_t constructed;
    };
    // The valid range is 0 to 5000 with both ends included; the 64-bit extremes show that clamping
    // does not overflow.
    const Case cases[] = {{6000, false, 5000}, {-1, false, 0},        {-20, false, 0},
                          {0, true, 0},        {5000, true, 5000},    {5001, false, 5000},
                          {250, true, 250},    {INT64_MIN, false, 0}, {INT64_MAX, false, 5000}};
    for (const Case& testCase : cases) {
        std::string text = R"({"mode":"clipboard","plainText":true,"appendNewline":false,"cooldownMs":)" +
                           std::to_string(testCase.written) + "}";
        auto decoded = fromJSON<InjectionConfig>(text);
        // A failed decode has no value to dereference, so this check has to stop the test.
        ASSERT_TRUE(decoded) << text;
        EXPECT_EQ(decoded->cooldownMs, testCase.written);
        EXPECT_EQ(decoded->isValid(), testCase.valid) << testCase.written;
        EXPECT_EQ(jsonText(*decoded), text) << "written back unchanged";

        InjectionConfig built(InjectionMode::keystrokes, false, true, testCase.written);
        EXPECT_EQ(built.cooldownMs, testCase.constructed) << testCase.written;
        EXPECT_EQ(built.mode, InjectionMode::keystrokes);
        EXPECT_FALSE(built.plainText);
        EXPECT_TRUE(built.appendNewline);
    }
}

}  // namespace
}  // namespace corvane
