/*
 * Checks how a button is read from YAML and JSON and written back. The reading tests compare
 * fields or whole buttons, and the writing tests compare the list of keys or the exact JSON text.
 * Reading and writing use different orders: repeat is read seventh but written last, which decides
 * both which error is reported first and what the output looks like. Further tests cover shared
 * short texts, synthetic buttons and chain steps.
 */
#include "core/model/ButtonConfig.h"

#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using coding_test::decodedYAML;
using coding_test::DecodeFailureCase;
using coding_test::encodedKeys;
using coding_test::expectJSONDecodeFailures;
using coding_test::fromJSON;
using coding_test::fromYAML;
using coding_test::jsonText;
using Kind = codec::DecodingError::Kind;

// Every one of the 44 keys, in declaration order ("repeat" seventh).
constexpr const char* fullButtonYAML = R"(id: b1
label: Build
icon: hammer
prompt: "make {{target}}"
color: "#FF0000"
animation: pulse
repeat: continuous
shape: circle
action: restApi
url: example.com
urlMatch: exact
shortcut: Morning
target: host
systemAction: spotlight
keystroke: cmd+z
bundleId: com.example.app
httpMethod: post
httpURL: https://example.com/hook
httpHeaders: {Accept: text/plain, X-Token: abc}
httpBody: "{}"
timeoutSeconds: 12
groupId: g1
groupColor: "#00FF00"
appIconData: iVBORw0KGgo=
checked: true
metadata: {barcode: "0123", source: scan}
visible: false
enabled: true
confirm: true
confirmTimeout: -1
count: -4
cycleIndex: 7
states:
  - {label: One, color: "#111111", icon: "1.circle"}
  - {}
steps:
  - {buttonId: a, delay: 250}
  - buttonId: b
onError: skip
output: both
voice: Samantha
context: [screen, selection]
silenceTimeout: 2.5
auto: true
speakdown: false
hasChildren: true
providerActions:
  - {id: open, label: Open, icon: folder, destructive: false, confirm: true}
detailFields:
  - {id: size, label: Size, value: 3 MB, valueType: bytes}
)";

TEST(ButtonConfigCoding, DecodesEveryKeyFromYAML) {
    auto button = fromYAML<ButtonConfig>(fullButtonYAML);
    ASSERT_TRUE(button) << button.error().describe();
    EXPECT_EQ(button->id, "b1");
    EXPECT_EQ(button->animationRepeat, "continuous");
    EXPECT_EQ(button->httpMethod, "post");  // stored as found; upper-cased only when resolved
    EXPECT_EQ(button->httpHeaders, (std::map<std::string, std::string>{{"Accept", "text/plain"}, {"X-Token", "abc"}}));
    EXPECT_EQ(button->metadata->at("barcode"), "0123");  // a YAML scalar is text where text is asked for
    EXPECT_EQ(button->timeoutSeconds, 12);
    // Negative numbers are stored as read; decoding sets no lower limit of zero here.
    EXPECT_EQ(button->confirmTimeout, -1);
    EXPECT_EQ(button->count, -4);
    EXPECT_EQ(button->cycleIndex, 7);
    ASSERT_EQ(button->states->size(), 2u);
    EXPECT_EQ(button->states->at(0), (CycleState{.label = "One", .color = "#111111", .icon = "1.circle"}));
    // An empty mapping is a valid state with nothing set, and it keeps its place in the list.
    EXPECT_EQ(button->states->at(1), CycleState{});
    // The second step has no delay in the text, so the field stays unset instead of holding 0.
    EXPECT_EQ(button->steps, (std::vector<ChainStep>{{.buttonId = "a", .delay = 250}, {.buttonId = "b"}}));
    EXPECT_EQ(button->context, (std::vector<std::string>{"screen", "selection"}));
    EXPECT_EQ(button->silenceTimeout, 2.5);
    EXPECT_EQ(button->auto_, true);
    EXPECT_EQ(button->speakdown, false);
    EXPECT_EQ(button->providerActions->at(0).confirm, true);
    EXPECT_EQ(button->detailFields->at(0).valueType, "bytes");
}

TEST(ButtonConfigCoding, EncodesInWritingOrderWithRepeatLastAndDecodesBackFromJSON) {
    auto button = fromYAML<ButtonConfig>(fullButtonYAML);
    ASSERT_TRUE(button) << button.error().describe();
    // Holds all 44 keys of the sample. A key left unset is not written, so a new optional key
    // shows up here only once the sample sets it.
    const std::vector<std::string> expected = {
        "id",           "label",          "icon",     "prompt",     "color",          "animation",
        "shape",        "action",         "url",      "urlMatch",   "shortcut",       "target",
        "systemAction", "keystroke",      "bundleId", "httpMethod", "httpURL",        "httpHeaders",
        "httpBody",     "timeoutSeconds", "groupId",  "groupColor", "appIconData",    "checked",
        "metadata",     "visible",        "enabled",  "confirm",    "confirmTimeout", "count",
        "cycleIndex",   "states",         "steps",    "onError",    "output",         "voice",
        "context",      "silenceTimeout", "auto",     "speakdown",  "hasChildren",    "providerActions",
        "detailFields", "repeat"};
    EXPECT_EQ(encodedKeys(*button), expected);

    // This JSON has repeat last, unlike the sample, so the trip also shows that reading does not
    // depend on the order of keys in the text.
    auto fromPhone = fromJSON<ButtonConfig>(jsonText(*button));
    ASSERT_TRUE(fromPhone) << fromPhone.error().describe();
    EXPECT_EQ(*fromPhone, *button);

    // The YAML trip shows that texts such as the barcode 0123 and the braces in httpBody are
    // written so that they read back as the same text.
    auto yamlText = codec::encodeYAMLText(*button);
    ASSERT_TRUE(yamlText) << yamlText.error().describe();
    auto again = fromYAML<ButtonConfig>(*yamlText);
    ASSERT_TRUE(again) << again.error().describe();
    EXPECT_EQ(*again, *button) << *yamlText;
}

TEST(ButtonConfigCoding, OnlyAnIdGivesEmptyLabelAndIconAndNothingElse) {
    for (auto button : {fromYAML<ButtonConfig>("id: x\n"), fromJSON<ButtonConfig>(R"({"id":"x"})")}) {
        ASSERT_TRUE(button) << button.error().describe();
        EXPECT_EQ(*button, (ButtonConfig{.id = "x", .label = "", .icon = ""}));
        EXPECT_EQ(jsonText(*button), R"({"id":"x","label":"","icon":""})");
    }
}

TEST(ButtonConfigCoding, NullIsAbsentAndUnknownKeysAreDropped) {
    // Null works like a missing key for fields that may be absent: label falls back to empty text
    // and visible stays unset, which isVisible treats as true.
    auto button = fromYAML<ButtonConfig>("id: x\nlabel: ~\nvisible: null\nanimationRepeat: continuous\nfoo: bar\n");
    ASSERT_TRUE(button) << button.error().describe();
    EXPECT_EQ(button->label, "");
    EXPECT_FALSE(button->visible.has_value());
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(button->animationRepeat.has_value());  // the key is "repeat", not the field's name
    EXPECT_EQ(jsonText(*button), R"({"id":"x","label":"","icon":""})");
}

TEST(ButtonConfigCoding, ButtonsDecodedAlikeShareShortTextsAndChangeTheirOwn) {
    // At 200 characters this prompt is too long to be shared, unlike the short color and action.
    const std::string longPrompt(200, 'p');
    const std::string text = "id: b\ncolor: \"#FF0000\"\naction: ai\nprompt: " + longPrompt + "\n";
    auto first = decodedYAML<ButtonConfig>(text);
    const auto second = decodedYAML<ButtonConfig>(text);
    const auto fromPhone = fromJSON<ButtonConfig>(R"({"id":"b","color":"#FF0000"})").value();
    EXPECT_TRUE(first.color.sharesWith(second.color));
    EXPECT_TRUE(first.action.sharesWith(second.action));
    // Sharing reaches across formats: the color read from JSON is the same stored text as the one
    // from YAML.
    EXPECT_TRUE(first.color.sharesWith(fromPhone.color));
    EXPECT_FALSE(first.prompt.sharesWith(second.prompt)) << "long texts are each their own";
    EXPECT_EQ(first, second);

    // Asking for owned text separates this button's color from the shared one before it is
    // changed.
    first.color.owned() = "#00FF00";
    EXPECT_EQ(second.color, "#FF0000") << "a change to one button's text leaves the others'";
    EXPECT_EQ(fromPhone.color, "#FF0000");
    EXPECT_EQ(first.color, "#00FF00");
}

TEST(ButtonConfigCoding, UnknownChoiceTextsAreKeptAndWrittenBack) {
    auto button = fromJSON<ButtonConfig>(R"({"id":"x","action":"Inject","shape":"blob","output":"shout"})");
    ASSERT_TRUE(button) << button.error().describe();
    // Resolving does not touch the field: Inject resolves to the inject action but is written back
    // with its capital letter.
    EXPECT_EQ(button->resolvedAction(), ButtonAction::inject);
    EXPECT_EQ(jsonText(*button),
              R"({"id":"x","label":"","icon":"","shape":"blob","action":"Inject","output":"shout"})");
}

TEST(ButtonConfigCoding, FailuresNameTheKindAndPath) {
    // A missing key is reported at the record that lacks it, so the second step without buttonId
    // gives steps.1, counting from 0. A null or wrongly typed value is reported at its own path,
    // and a required id that is null has a kind of its own, ValueNotFound. JSON numbers are not
    // taken as text, so the 1 under httpHeaders fails.
    const DecodeFailureCase cases[] = {
        {"", R"({"label":"x"})", Kind::KeyNotFound, ""},
        {"", R"({"id":null})", Kind::ValueNotFound, "id"},
        {"", R"({"id":7})", Kind::TypeMismatch, "id"},
        {"", R"({"id":"x","label":["a"]})", Kind::TypeMismatch, "label"},
        {"", R"({"id":"x","visible":"yes"})", Kind::TypeMismatch, "visible"},
        {"", R"({"id":"x","timeoutSeconds":1.5})", Kind::TypeMismatch, "timeoutSeconds"},
        {"", R"({"id":"x","steps":[{"buttonId":"a"},{"delay":3}]})", Kind::KeyNotFound, "steps.1"},
        {"", R"({"id":"x","states":[{"label":1}]})", Kind::TypeMismatch, "states.0.label"},
        {"", R"({"id":"x","providerActions":[{"id":"a","label":"A"}]})", Kind::KeyNotFound, "providerActions.0"},
        {"", R"({"id":"x","detailFields":[{"id":"a","label":"A"}]})", Kind::KeyNotFound, "detailFields.0"},
        {"", R"({"id":"x","httpHeaders":{"A":1}})", Kind::TypeMismatch, "httpHeaders.A"},
        {"", R"(["x"])", Kind::TypeMismatch, ""},
    };
    expectJSONDecodeFailures<ButtonConfig>(cases);
}

TEST(ButtonConfigCoding, FirstFailingKeyInDeclarationOrderWins) {
    // "repeat" is read seventh, before "shape" and after "animation".
    auto button = fromJSON<ButtonConfig>(R"({"shape":1,"repeat":2,"animation":3,"id":"x"})");
    ASSERT_FALSE(button);
    EXPECT_EQ(button.error().pathText(), "animation");
    // With animation gone, repeat is reported ahead of shape, although shape is still first in the
    // text.
    button = fromJSON<ButtonConfig>(R"({"shape":1,"repeat":2,"id":"x"})");
    ASSERT_FALSE(button);
    EXPECT_EQ(button.error().pathText(), "repeat");
}

// The second text has a and b swapped, and the buttons still compare equal; changing a from 1 to 3
// makes them differ.
TEST(ButtonConfigCoding, MetadataWrittenInAnotherOrderIsEqual) {
    auto first = fromYAML<ButtonConfig>("id: x\nmetadata: {a: '1', b: '2'}\n");
    auto second = fromYAML<ButtonConfig>("id: x\nmetadata:\n  b: '2'\n  a: '1'\n");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    auto differentValue = fromYAML<ButtonConfig>("id: x\nmetadata: {a: '3', b: '2'}\n");
    ASSERT_TRUE(differentValue);
    EXPECT_NE(*first, *differentValue);
}

TEST(ButtonConfigCoding, SyntheticButtonHasFourFieldsAndCircleIcon) {
    // The icon is set to circle, and an action or prompt passed as nullopt stays unset; the unset
    // action then resolves to inject.
    ButtonConfig button = ButtonConfig::synthetic("nav-1", "Home", std::nullopt, std::nullopt);
    EXPECT_EQ(button, (ButtonConfig{.id = "nav-1", .label = "Home", .icon = "circle"}));
    EXPECT_EQ(button.resolvedAction(), ButtonAction::inject);

    ButtonConfig withAction = ButtonConfig::synthetic("n", "L", "ai", "Summarise");
    EXPECT_EQ(withAction.action, "ai");
    EXPECT_EQ(withAction.prompt, "Summarise");
    EXPECT_EQ(jsonText(withAction), R"({"id":"n","label":"L","icon":"circle","prompt":"Summarise","action":"ai"})");
}

TEST(ChainStepCoding, DelayIsOptionalAndResolvesToZero) {
    auto step = fromYAML<ChainStep>("buttonId: a\n");
    ASSERT_TRUE(step) << step.error().describe();
    // The 0 comes from resolving alone: the field stays unset, so the JSON below has no delay.
    EXPECT_EQ(step->resolvedDelay(), 0);
    EXPECT_EQ(jsonText(*step), R"({"buttonId":"a"})");
    EXPECT_EQ((ChainStep{.buttonId = "a", .delay = 40}).resolvedDelay(), 40);

    auto bad = fromYAML<ChainStep>("buttonId: a\ndelay: soon\n");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind, Kind::TypeMismatch);
}

}  // namespace
}  // namespace corvane
