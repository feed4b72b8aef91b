/*
 * Checks how DevToolsSettings and FaviconSettings are read from an INI-backed QSettings, covering
 * absent keys, stored values and unusable ports, with the fixture rebuilt for every test.
 */
#include "host/actions/FaviconFetcher.h"
#include "host/platform/browser/DevToolsBrowserAutomation.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <QtCore/QSettings>

namespace corvane {
namespace {

class AutomationSettingsTest : public ::testing::Test {
protected:
    host_test::TemporaryHome home;
    // Must stay below home: members are initialized in declaration order, and the file path comes
    // from home.
    QSettings settings{home.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
};

TEST_F(AutomationSettingsTest, UnsetSettingsGiveTheDefaults) {
    EXPECT_EQ(DevToolsSettings::fromSettings(settings).port, 0);
    EXPECT_EQ(FaviconSettings::fromSettings(settings).serviceAddress, FaviconSettings{}.serviceAddress);
}

TEST_F(AutomationSettingsTest, SetValuesAreTakenAndAnEmptyFaviconAddressTurnsFaviconsOff) {
    settings.setValue(DevToolsSettings::portKey, QStringLiteral("9222"));
    settings.setValue(FaviconSettings::serviceAddressKey, QString());
    EXPECT_EQ(DevToolsSettings::fromSettings(settings).port, 9222);
    EXPECT_EQ(FaviconSettings::fromSettings(settings).serviceAddress, QString());
}

TEST_F(AutomationSettingsTest, APortOutsideItsRangeLeavesBrowserTabsOff) {
    // 65536 is one above the largest 16-bit port number. Rejected text gives port 0, the same
    // value as an unset key.
    for (const char* port : {"0", "-1", "65536", "abc", "92 22"}) {
        settings.setValue(DevToolsSettings::portKey, QString::fromLatin1(port));
        EXPECT_EQ(DevToolsSettings::fromSettings(settings).port, 0) << port;
    }
}

}  // namespace
}  // namespace corvane
