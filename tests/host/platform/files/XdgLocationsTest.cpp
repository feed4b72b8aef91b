/*
 * Checks that the XDG base directories follow their environment variables when these hold absolute
 * paths, and otherwise fall back to the usual places under a temporary home.
 */
#include "host/platform/files/XdgLocations.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(XdgLocationsTest, FollowsTheEnvironmentAndFallsBackUnderHome) {
    host_test::TemporaryHome home;
    EXPECT_EQ(XdgLocations::homeDirectory(), home.path());
    EXPECT_EQ(XdgLocations::dataHome(), home.filePath(".local/share"));
    EXPECT_EQ(XdgLocations::applicationDataDirectory(), home.filePath(".local/share/Corvane"));

    // The trailing slash is deliberate: dataHome() must answer without it. The variables change
    // between calls, so an answer kept from an earlier call would fail here.
    qputenv("XDG_DATA_HOME", "/elsewhere/data/");
    qputenv("XDG_CONFIG_HOME", "relative/config");
    qputenv("XDG_CACHE_HOME", "/elsewhere/cache");
    EXPECT_EQ(XdgLocations::cacheHome(), "/elsewhere/cache");
    EXPECT_EQ(XdgLocations::dataHome(), "/elsewhere/data");
    EXPECT_EQ(XdgLocations::configHome(), home.filePath(".config"));  // relative values are ignored
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(XdgLocations::dataHome(), home.filePath(".local/share"));
    EXPECT_EQ(XdgLocations::cacheHome(), home.filePath(".cache"));
}

}  // namespace
}  // namespace corvane
