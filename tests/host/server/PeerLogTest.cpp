// The folding of the lines peers cause, and the home folder in what phones are told.

#include "host/server/HomeRelativePaths.h"
#include "host/server/PeerLog.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>

namespace corvane::host_test {
namespace {

using namespace std::chrono_literals;

class PeerLogTest : public ::testing::Test {
protected:
    // Reads the capture anew at each call, so a test sees lines written since its last look,
    // including those that advancing the clock brings about.
    std::vector<QString> written() const { return log.messages(QStringLiteral("WebSocketServer")); }

    SimulatedClock clock;
    // Members are built in the order they are declared, so the clock has to stand before the log
    // that is constructed on it.
    PeerLog peerLog{clock};
    LogCapture log;
};

TEST_F(PeerLogTest, FiveLinesOfAKindFromASourceAMinuteAndThenTheirCount) {
    // The eight texts differ in their number but share a format string, and they are folded as one
    // kind.
    for (int index = 1; index <= 8; ++index) peerLog.critical("10.0.0.7", "[AUDIT] Attempt %d", index);
    peerLog.critical("10.0.0.8", "[AUDIT] Attempt %d", 1);
    peerLog.info("10.0.0.7", "Another kind");
    // Five of the eight attempts, one line from the other source and one of the other kind: 5 + 1
    // + 1 = 7.
    EXPECT_EQ(written().size(), 7u);
    EXPECT_EQ(written()[4], "[AUDIT] Attempt 5");

    // Advancing the clock alone writes the summary; no further call is needed. Only the folded
    // kind gets one, so the count rises by one.
    clock.advance(PeerLog::interval);
    ASSERT_EQ(written().size(), 8u);
    // Eight attempts less the five written leave 3. The [AUDIT] tag moves to the front of the
    // summary and is not repeated before the last text.
    EXPECT_EQ(written().back(), "[AUDIT] 3 more like this from 10.0.0.7 in the last 60 s, the last: Attempt 8");
    // A new minute writes afresh.
    peerLog.critical("10.0.0.7", "[AUDIT] Attempt %d", 9);
    EXPECT_EQ(written().back(), "[AUDIT] Attempt 9");
}

TEST_F(PeerLogTest, SourcesBeyondTheBoundShareOneCount) {
    for (int source = 0; source < 200; ++source) {
        for (int line = 0; line < 10; ++line) peerLog.info(QStringLiteral("10.0.%1.1").arg(source), "Refused");
    }
    // 64 sources of their own, then one for all others; five lines each.
    EXPECT_EQ(written().size(), 65u * 5u);
    clock.advance(PeerLog::interval);
    // Each of the 65 counts adds one summary line to its five.
    EXPECT_EQ(written().size(), 65u * 6u);
    // The other 136 sources sent 1360 lines together and five of them were written, which leaves
    // 1355.
    EXPECT_EQ(written().back(), "1355 more like this from other sources in the last 60 s, the last: Refused");
}

// The home folder has to match as whole path components at both ends: /home/anna only begins like
// it, and /srv/home/ann only contains it.
TEST(HomeRelativePathsTest, PathsInsideTheHomeFolderAreWrittenFromTilde) {
    const QString home = QStringLiteral("/home/ann");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Could not write /home/ann/.corvane/t/1.md: Not a directory",
         "Could not write ~/.corvane/t/1.md: Not a directory"},
        {"/home/ann", "~"},
        {"'/home/ann/a' and '/home/ann/b'", "'~/a' and '~/b'"},
        {"/home/anna/x and /srv/home/ann/x stay", "/home/anna/x and /srv/home/ann/x stay"},
        {"no path at all", "no path at all"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(withHomeRelativePaths(text, home), expected) << text;
    // With the root as home folder every absolute path would lie inside it, so the text is left as
    // it is.
    EXPECT_EQ(withHomeRelativePaths("/x/y", QStringLiteral("/")), "/x/y");
    EXPECT_EQ(withHomeRelativePaths("/home/ann/x", QStringLiteral("/home/ann/")), "~/x");
}

}  // namespace
}  // namespace corvane::host_test
