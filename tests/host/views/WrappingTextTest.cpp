#include "host/views/WrappingText.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(WrappingTextTest, LineFeedsAndNarrowWidthsAddLines) {
    const WrappingText one(QStringLiteral("Firewall"));
    const int line = one.heightForWidth(1000);
    ASSERT_GT(line, 0);
    EXPECT_EQ(WrappingText(QStringLiteral("Firewall\nDuplicate address")).heightForWidth(1000), 2 * line);
    EXPECT_EQ(WrappingText(QStringLiteral("Firewall\r\nDuplicate address")).heightForWidth(1000), 2 * line);
    // A word too long for the width breaks inside itself.
    EXPECT_GE(WrappingText(QStringLiteral("upcitemdb-api-key-for-the-office")).heightForWidth(40), 3 * line);
}

}  // namespace
}  // namespace corvane
