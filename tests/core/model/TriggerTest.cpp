/*
 * Decodes triggers alone and inside a config page, then checks the exact JSON written back, the
 * failure kinds and the paths reported. A trigger needs its type; its other keys may be absent,
 * and a bad trigger makes the page around it fail to decode.
 */
#include "core/model/ConfigPage.h"
#include "core/model/Trigger.h"

#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace coding_test;
using Kind = codec::DecodingError::Kind;

TEST(Trigger, AreaEncodesExactlyItsKeysInOrder) {
    // The keys arrive out of order and with an unknown one: the output follows the record's own
    // order, drops note, and writes the whole number 150 as 150.0.
    auto trigger = fromYAML<Trigger>("radius: 150\nlng: 13.4\ntype: location\nlat: 52.5\nnote: ignored\n");
    ASSERT_TRUE(trigger) << trigger.error().describe();
    EXPECT_EQ(jsonText(*trigger), R"({"type":"location","lat":52.5,"lng":13.4,"radius":150.0})");
}

TEST(Trigger, EveryKeyRoundTrips) {
    // The minor value is the largest signed 64-bit integer; passing it through a double would
    // round it and change the text.
    const char* json =
        R"({"type":"beacon","match":"host|A1B2","lat":-90.0,"lng":180.0,"radius":0.1,"major":-7,"minor":9223372036854775807,)"
        R"("ssid":"Home","from":"09:00","to":"17:00","mode":"work","state":"on","proximity":5.0})";
    auto trigger = fromJSON<Trigger>(json);
    ASSERT_TRUE(trigger) << trigger.error().describe();
    EXPECT_EQ(jsonText(*trigger), json);
    expectYAMLRoundTrip(*trigger);
}

TEST(Trigger, DecodingFailures) {
    // A missing key is reported at the object that lacks it, so the path is empty, while a null or
    // mistyped value is reported at its own key.
    const DecodeFailureCase cases[] = {
        {"", R"({"match":"Safari"})", Kind::KeyNotFound, ""},
        {"", R"({"type":null})", Kind::ValueNotFound, "type"},
        {"", R"({"type":3})", Kind::TypeMismatch, "type"},
        {"", R"({"type":"location","lat":"52.5"})", Kind::TypeMismatch, "lat"},
        {"", R"({"type":"beacon","major":1.5})", Kind::TypeMismatch, "major"},
        {"", R"({"type":"wifi","ssid":["a"]})", Kind::TypeMismatch, "ssid"},
        {"", R"(["app"])", Kind::TypeMismatch, ""},
    };
    expectJSONDecodeFailures<Trigger>(cases);
}

TEST(Trigger, NullKeysAreAbsent) {
    // Both the tilde and the empty value after proximity are YAML nulls.
    auto trigger = fromYAML<Trigger>("type: app\nmatch: ~\nproximity:\n");
    ASSERT_TRUE(trigger);
    EXPECT_EQ(*trigger, Trigger{.type = "app"});
    EXPECT_EQ(jsonText(*trigger), R"({"type":"app"})");
}

TEST(Trigger, AFailingTriggerFailsItsPageAndGroup) {
    // The first trigger is valid, so the path must name index 1, and it stops at the trigger
    // because type is missing there.
    auto page = fromYAML<ConfigPage>("id: p\nbuttons: []\ntriggers:\n  - type: app\n  - match: Xcode\n");
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().kind, Kind::KeyNotFound);
    EXPECT_EQ(page.error().pathText(), "triggers.1");

    auto group = fromYAML<ConfigPage>("id: p\nbuttons:\n  - group: {id: g, buttons: [], triggers: [ {lat: 1} ]}\n");
    ASSERT_FALSE(group);
    EXPECT_EQ(group.error().pathText(), "buttons.0.group.triggers.0");
}

TEST(Trigger, EqualityComparesEveryField) {
    Trigger near{.type = "beacon", .match = "host"};
    Trigger withProximity = near;
    withProximity.proximity = 5;
    // One side has no proximity at all, so presence counts in the comparison as well as the
    // number.
    EXPECT_NE(near, withProximity);
    EXPECT_EQ(withProximity, (Trigger{.type = "beacon", .match = "host", .proximity = 5.0}));
}

}  // namespace
}  // namespace corvane
