#include "host/external/JSONRequestBody.h"

#include "core/model/Base64.h"

#include <gtest/gtest.h>

#include <limits>

namespace corvane {
namespace {

using Json = nlohmann::ordered_json;

TEST(JSONRequestBodyTest, WritesWhatTheJSONWriterWrites) {
    const Json values[] = {
        Json{{"model", "m"}, {"temperature", 0.25}, {"max_tokens", 1024}, {"text", "h\u00e9llo \"you\"\n\x01"}},
        Json{{"messages", Json::array({Json{{"k\"ey", Json::array()}}, Json::object(), nullptr, true})}},
        Json{{"long", std::string(5000, 'a') + "\"\\\n" + std::string(5000, 'b')}, {"n", -3}},
        Json::array({1, "two", Json::array({3.5})}),
        Json("plain"),
    };
    for (const Json& value : values) {
        const auto written = JSONRequestBody(value).write();
        ASSERT_TRUE(written);
        EXPECT_EQ(written->toStdString(), value.dump());
    }
}

// A base64 text is written where its stand-in was put, as if the body had held the string.
TEST(JSONRequestBodyTest, WritesBase64TextsInTheirPlaces) {
    std::vector<std::uint8_t> large(300001);
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    const std::vector<std::uint8_t> small{0xFF, 0xD8, 0xFF, 0x00, 0x7F};
    const std::string prefix = "data:image/\"x\u00e9\";base64,";

    JSONRequestBody body;
    body.setValue(
        {{"messages", Json::array({Json{{"images", Json::array({body.base64Text(large), body.base64Text({})})}},
                                   Json{{"url", body.base64Text(small, prefix)}, {"text", "q"}}})},
         {"data", body.base64Text(small)}});
    const Json expected = {{"messages", Json::array({Json{{"images", Json::array({Base64::encode(large), ""})}},
                                                     Json{{"url", prefix + Base64::encode(small)}, {"text", "q"}}})},
                           {"data", Base64::encode(small)}};
    const auto written = body.write();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->toStdString(), expected.dump());
}

TEST(JSONRequestBodyTest, RefusesWhatTheWriterRefuses) {
    EXPECT_EQ(JSONRequestBody(Json{{"t", std::numeric_limits<double>::infinity()}}).write().error(),
              "Invalid number value (not finite) in JSON write");
    EXPECT_FALSE(JSONRequestBody(Json{{"data", std::string(5000, 'A') + "\xff"}}).write());
    JSONRequestBody body;
    body.setValue({{"url", body.base64Text({1, 2, 3}, "data:\xff;base64,")}});
    EXPECT_FALSE(body.write());
}

}  // namespace
}  // namespace corvane
