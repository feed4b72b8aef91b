/*
 * Checks how placeholders in a button's prompt are filled in and how the finished prompt is
 * limited. PromptReplacement::apply does the replacing, and TextInjector::preparedPrompt puts the
 * checks around it: the prompt must be present and not empty before replacement, and its size is
 * measured afterwards.
 */
#include "host/actions/PromptReplacement.h"
#include "host/actions/TextInjector.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(PromptReplacementTest, PlaceholderForms) {
    const PromptReplacement::Replacements name{{"name", "Ada"}};
    // White space around the name is ignored, including newlines and the no-break space. Names are
    // case-sensitive, and a placeholder without a matching key stays in the text as written.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Hi {{name}}!", "Hi Ada!"},
        {"Hi {{  name\t}}!", "Hi Ada!"},
        {"Hi {{name\n}} and {{ name }}", "Hi Ada and Ada"},
        {"Hi {{\u00a0name}}", "Hi Ada"},
        {"Hi {{Name}}", "Hi {{Name}}"},
        {"Hi {name}", "Hi {name}"},
        {"Hi {{other}}", "Hi {{other}}"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(PromptReplacement::apply(name, text), expected);
    }
}

TEST(PromptReplacementTest, KeysAndValuesAreLiteral) {
    // Read as a pattern, "a.b" would also match "aXb", and "a*" would match "aaa"; both keys must
    // match only themselves.
    EXPECT_EQ(PromptReplacement::apply({{"a.b", "x"}}, "{{a.b}} {{aXb}}"), "x {{aXb}}");
    EXPECT_EQ(PromptReplacement::apply({{"a*", "x"}}, "{{a*}} {{aaa}}"), "x {{aaa}}");
    // "$1" and "\1" would be group references in a regex replacement, but here they come out as
    // plain text.
    EXPECT_EQ(PromptReplacement::apply({{"k", "$1 \\1 \\"}}, "[{{k}}]"), "[$1 \\1 \\]");
}

TEST(PromptReplacementTest, LaterKeysReplaceInsideEarlierValues) {
    // Applied in the map's order: "a" first, then "b" also inside the value "a" brought in.
    EXPECT_EQ(PromptReplacement::apply({{"a", "{{b}}"}, {"b", "B"}}, "{{a}}"), "B");
}

ButtonConfig buttonWithPrompt(std::optional<std::string> prompt) {
    ButtonConfig button;
    button.id = "b1";
    button.prompt = std::move(prompt);
    return button;
}

TEST(PromptReplacementTest, PromptIsRequiredAndLimitedInUtf8BytesAfterReplacement) {
    EXPECT_EQ(TextInjector::preparedPrompt(buttonWithPrompt(std::nullopt), {}).error(),
              InjectionError::missingPrompt("b1"));
    EXPECT_EQ(TextInjector::preparedPrompt(buttonWithPrompt(""), {}).error(), InjectionError::missingPrompt("b1"));

    // The limit is inclusive: 100000 bytes pass and 100001 are refused.
    EXPECT_TRUE(TextInjector::preparedPrompt(buttonWithPrompt(std::string(100000, 'x')), {}));
    EXPECT_EQ(TextInjector::preparedPrompt(buttonWithPrompt(std::string(100001, 'x')), {}).error(),
              InjectionError::promptTooLarge(100001));

    std::string threeByteCharacters;
    // The euro sign takes three bytes in UTF-8, so 40000 characters make 120000 bytes. Counted in
    // characters, this prompt would pass.
    for (int i = 0; i < 40000; ++i) threeByteCharacters += "\u20ac";
    EXPECT_EQ(TextInjector::preparedPrompt(buttonWithPrompt(threeByteCharacters), {}).error(),
              InjectionError::promptTooLarge(120000));

    // As written the prompt has 9 bytes; filled in it has 1 + 100000 + 1 = 100002, the number
    // reported.
    const PromptReplacement::Replacements large{{"big", std::string(100000, 'y')}};
    EXPECT_EQ(TextInjector::preparedPrompt(buttonWithPrompt("<{{big}}>"), large).error(),
              InjectionError::promptTooLarge(100002));

    // Emptied by replacement: no further check.
    const auto emptied =
        TextInjector::preparedPrompt(buttonWithPrompt("{{gone}}"), PromptReplacement::Replacements{{"gone", ""}});
    ASSERT_TRUE(emptied);
    EXPECT_EQ(*emptied, "");
}

}  // namespace
}  // namespace corvane
