/*
 * Checks small message payloads: partial updates for buttons and groups, a snapshot of the Mac's
 * context, and a result detail. The updates and the context consist of optional fields, where
 * absent and null both mean unset and are left out on encoding. The result detail is the strict
 * counterpart, with both keys required.
 */
#include "core/model/ButtonUpdate.h"
#include "core/model/GroupUpdate.h"
#include "core/model/MacContext.h"
#include "core/model/ResultDetail.h"

#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using coding_test::fromJSON;
using coding_test::jsonText;

// A field counts as a change by being present, whatever its value, so false, 0 and an empty label
// all count. The transactionId and unknown keys do not, since they alter nothing on the button.
TEST(ButtonUpdateTest, HasChanges) {
    const std::pair<const char*, bool> cases[] = {
        {"{}", false},
        {R"({"transactionId":"t1"})", false},
        {R"({"checked":null,"label":null})", false},
        {R"({"checked":false})", true},
        {R"({"count":0})", true},
        {R"({"cycleIndex":0})", true},
        {R"({"label":""})", true},
        {R"({"enabled":true,"transactionId":"t2","unknown":1})", true},
    };
    for (const auto& [json, expected] : cases) {
        auto update = fromJSON<ButtonUpdate>(json);
        ASSERT_TRUE(update) << json << " → " << update.error().describe();
        EXPECT_EQ(update->hasChanges(), expected) << json;
    }
    // Being optional does not make a field lenient: a value of the wrong type still fails the
    // whole update.
    EXPECT_FALSE(fromJSON<ButtonUpdate>(R"({"count":"1"})"));
}

TEST(ButtonUpdateTest, EncodesPresentFieldsInOrder) {
    EXPECT_EQ(jsonText(ButtonUpdate{.label = "Hi"}), R"({"label":"Hi"})");
    // Fields appear in declaration order, and -1 is written like any other number.
    EXPECT_EQ(jsonText(ButtonUpdate{.checked = true, .icon = "star", .cycleIndex = -1, .transactionId = "t"}),
              R"({"checked":true,"icon":"star","cycleIndex":-1,"transactionId":"t"})");
}

TEST(GroupUpdateTest, HasChanges) {
    // Null leaves the field unset, so there is no change; the explicit false below is one.
    auto none = fromJSON<GroupUpdate>(R"({"collapsed":null})");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->hasChanges());
    auto collapsed = fromJSON<GroupUpdate>(R"({"collapsed":false})");
    ASSERT_TRUE(collapsed);
    EXPECT_TRUE(collapsed->hasChanges());
    EXPECT_EQ(jsonText(*collapsed), R"({"collapsed":false})");
}

TEST(MacContextTest, CodingAndEquality) {
    MacContext front{.frontmostApp = "com.apple.Terminal", .frontmostAppName = "Terminal"};
    EXPECT_EQ(jsonText(front), R"({"frontmostApp":"com.apple.Terminal","frontmostAppName":"Terminal"})");

    MacContext vpnOff = front;
    // An unset vpnActive and a false one are different states, so equality must compare the
    // optional and not just its truth value.
    vpnOff.vpnActive = false;
    EXPECT_NE(front, vpnOff);

    MacContext full = vpnOff;
    full.activeSpace = 2;
    full.terminalContext = TerminalContext{.gitBranch = "main", .windowTitle = "zsh"};
    full.audioOutputDevice = "Speakers";
    EXPECT_EQ(jsonText(full), R"({"frontmostApp":"com.apple.Terminal","frontmostAppName":"Terminal","activeSpace":2,)"
                              R"("terminalContext":{"gitBranch":"main","windowTitle":"zsh"},"vpnActive":false,)"
                              R"("audioOutputDevice":"Speakers"})");
    // The earlier comparison fixes the text; decoding it again shows that the nested
    // terminalContext survives too.
    auto decoded = fromJSON<MacContext>(jsonText(full));
    ASSERT_TRUE(decoded) << decoded.error().describe();
    EXPECT_EQ(*decoded, full);

    // A bad value in the nested object fails the outer context instead of leaving terminalContext
    // unset.
    EXPECT_FALSE(fromJSON<MacContext>(R"({"terminalContext":{"gitBranch":1}})"));
}

TEST(ResultDetailTest, BothKeysRequired) {
    auto detail = fromJSON<ResultDetail>(R"({"code":"timeout","message":"Took too long."})");
    ASSERT_TRUE(detail);
    EXPECT_EQ(jsonText(*detail), R"({"code":"timeout","message":"Took too long."})");

    // A missing key is named by the error's key, whereas a null is told apart by its kind.
    auto noMessage = fromJSON<ResultDetail>(R"({"code":"x"})");
    ASSERT_FALSE(noMessage);
    EXPECT_EQ(noMessage.error().key, "message");
    auto nullCode = fromJSON<ResultDetail>(R"({"code":null,"message":"m"})");
    ASSERT_FALSE(nullCode);
    EXPECT_EQ(nullCode.error().kind, codec::DecodingError::Kind::ValueNotFound);
}

}  // namespace
}  // namespace corvane
