/*
 * Compares QtScreenSource with what Qt itself reports, which needs a running QGuiApplication.
 */
#include "host/platform/screen/QtScreenSource.h"

#include <gtest/gtest.h>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

namespace corvane {
namespace {

TEST(QtScreenSourceTest, ReportsTheApplicationsScreens) {
    QtScreenSource screens;
    EXPECT_EQ(screens.screenCount(), QGuiApplication::screens().size());
    // Stops here when there is no primary screen, as the next line dereferences it.
    ASSERT_TRUE(QGuiApplication::primaryScreen());
    EXPECT_EQ(screens.primaryScreenName(), QGuiApplication::primaryScreen()->name().toStdString());
}

}  // namespace
}  // namespace corvane
