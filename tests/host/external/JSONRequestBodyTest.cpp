#include "host/external/JSONRequestBody.h"

#include <gtest/gtest.h>

#include <limits>

namespace corvane {
namespace {

using Json = nlohmann::ordered_json;

// Long texts are written apart from the rest of the body; the bytes must be the writer's own.
TEST(JSONRequestBodyTest, WritesWhatTheJSONWriterWrites) {
    const std::string base64(300000, 'Q');
    const std::string quoted = std::string(5000, 'a') + "\"\\\n" + std::string(5000, 'b');
    // A text holding what stands in for a long text while the body is written.
    const std::string lookalike =
        "\x01"
        "corvane-set-aside-0";
    const Json bodies[] = {
        Json{{"model", "m"}, {"temperature", 0.25}, {"text", "h\u00e9llo \"you\""}},
        Json{{"messages",
              Json::array({Json{{"images", Json::array({base64, base64 + "=="})}}, Json{{"data", base64}}})}},
        Json{{"long", quoted}, {"data", base64}, {"short", std::string(10, '/')}},
        Json{{"data", base64}, {"prompt", lookalike}},
        Json{{"data", base64}, {"other", base64}, {"prompt", std::string(4096, '+') + lookalike}},
    };
    for (const Json& body : bodies) {
        const auto written = JSONRequestBody::write(body);
        ASSERT_TRUE(written);
        EXPECT_EQ(written->toStdString(), body.dump());
    }
}

TEST(JSONRequestBodyTest, RefusesWhatTheWriterRefuses) {
    EXPECT_EQ(JSONRequestBody::write(Json{{"t", std::numeric_limits<double>::infinity()}}).error(),
              "Invalid number value (not finite) in JSON write");
    EXPECT_FALSE(JSONRequestBody::write(Json{{"data", std::string(5000, 'A') + "\xff"}}));
}

}  // namespace
}  // namespace corvane
