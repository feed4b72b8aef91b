/*
 * Pins the text form of the button enums: which texts exist, in which order, and how strictly a
 * text is turned back into a value. The template helper walks the codec's case list and turns each
 * value into its text, and the first test compares the result with literal lists. Later tests go
 * from text to value, once directly and once through JSON, and the last one checks two shape
 * predicates against the same case list.
 */
#include "core/model/ButtonConfig.h"
#include "core/model/ButtonEnums.h"

#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace corvane {
namespace {

// Collects the texts in the order of codec::allCases. The views are kept after each loop step, so
// rawText has to return text that is not a temporary.
template <class E>
std::vector<std::string_view> rawTexts() {
    std::vector<std::string_view> texts;
    for (E value : codec::allCases<E>()) texts.push_back(codec::rawText(value));
    return texts;
}

using Texts = std::vector<std::string_view>;

// Whole lists are compared, so adding, renaming or reordering a case fails here until the literal
// list is changed too.
TEST(ButtonEnums, RawTextsInDeclarationOrder) {
    EXPECT_EQ(
        rawTexts<ButtonAction>(),
        (Texts{"inject", "switchTab", "launchApp", "forgetPin", "runShortcut", "systemAction", "toggle", "scanBarcode",
               "restApi", "toggleChecked", "counter", "cycle", "keystroke", "chain", "ai", "dictation", "transcribe"}));
    EXPECT_EQ(rawTexts<SystemAction>(), (Texts{"missionControl", "showDesktop", "appExpose", "launchpad", "spotlight",
                                               "lockScreen", "notificationCenter", "minimizeWindow", "maximizeWindow",
                                               "closeWindow", "nextWindow", "previousWindow"}));
    EXPECT_EQ(rawTexts<ButtonAnimation>(), (Texts{"none", "pulse", "variableColor", "wiggle", "breathe", "rotate"}));
    EXPECT_EQ(rawTexts<ButtonRepeat>(), (Texts{"once", "continuous"}));
    EXPECT_EQ(rawTexts<ButtonShape>(),
              (Texts{"rounded", "square", "pill", "circle", "hexagon", "octagon", "squircle"}));
    EXPECT_EQ(rawTexts<URLMatchMode>(), (Texts{"contains", "exact", "startsWith"}));
    EXPECT_EQ(rawTexts<ShortcutTarget>(), (Texts{"phone", "host"}));
    EXPECT_EQ(rawTexts<ChainErrorPolicy>(), (Texts{"stop", "skip"}));
    EXPECT_EQ(rawTexts<ButtonConfig::AIOutput>(), (Texts{"inject", "speak", "both"}));
}

TEST(ButtonEnums, ParsingIsExactAndCaseSensitive) {
    EXPECT_EQ(codec::enumFromRawText<ButtonAction>("switchTab"), ButtonAction::switchTab);
    EXPECT_EQ(codec::enumFromRawText<ButtonAction>("SwitchTab"), std::nullopt);
    EXPECT_EQ(codec::enumFromRawText<ButtonAction>(" inject"), std::nullopt);
    EXPECT_EQ(codec::enumFromRawText<ButtonShape>("Circle"), std::nullopt);
}

TEST(ButtonEnums, StandaloneCodingRefusesUnknownTexts) {
    auto shape = coding_test::fromJSON<ButtonShape>(R"("hexagon")");
    ASSERT_TRUE(shape);
    EXPECT_EQ(*shape, ButtonShape::hexagon);
    EXPECT_EQ(coding_test::jsonText(ButtonShape::squircle), R"("squircle")");

    // Only the capital M differs from a known text. Decoded on its own, such a text is an error,
    // while ButtonConfig's resolved getters fall back instead.
    auto unknown = coding_test::fromJSON<SystemAction>(R"("MissionControl")");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().kind, codec::DecodingError::Kind::DataCorrupted);
}

TEST(ButtonEnums, SquareShapesHideTheLabel) {
    for (ButtonShape shape : codec::allCases<ButtonShape>()) {
        // The case named square is not in this set: like rounded and pill, it must answer false to
        // both predicates.
        bool square = shape == ButtonShape::circle || shape == ButtonShape::hexagon || shape == ButtonShape::octagon ||
                      shape == ButtonShape::squircle;
        EXPECT_EQ(requiresSquareAspect(shape), square) << codec::rawText(shape);
        EXPECT_EQ(hidesLabel(shape), square) << codec::rawText(shape);
    }
}

}  // namespace
}  // namespace corvane
