#include "host/platform/applications/XdgDesktopApplications.h"
#include "host/platform/desktop/GSettingsReader.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <QtCore/QtGlobal>

namespace corvane {
namespace {

// GSettings in this program reads the test schemas (GNOME Shell's favourites) and keeps values
// in memory: no test reads or writes the user's own settings. Set before anything asks GSettings.
const bool privateSettings = [] {
    qputenv("GSETTINGS_SCHEMA_DIR", CORVANE_TEST_SCHEMA_DIR);
    qputenv("GSETTINGS_BACKEND", "memory");
    return true;
}();

TEST(XdgDesktopApplicationsTest, FavoritesAreGnomeShellsDashWithoutTheEntrySuffix) {
    ASSERT_TRUE(privateSettings);
    XdgDesktopApplications applications;
    EXPECT_EQ(applications.favoriteApps(), std::vector<std::string>{});
    GSettings* shell = g_settings_new("org.gnome.shell");
    const gchar* const favorites[] = {"org.gnome.Nautilus.desktop", "firefox-esr.desktop", "kitty", nullptr};
    ASSERT_TRUE(g_settings_set_strv(shell, "favorite-apps", favorites));
    EXPECT_EQ(applications.favoriteApps(), (std::vector<std::string>{"org.gnome.Nautilus", "firefox-esr", "kitty"}));
    g_settings_reset(shell, "favorite-apps");
    g_object_unref(shell);
}

TEST(GSettingsReaderTest, MissingSchemasMissingKeysAndOtherTypesGiveNothing) {
    EXPECT_FALSE(GSettingsReader::text("org.corvane.NotInstalled", "key"));
    EXPECT_FALSE(GSettingsReader::textList("org.gnome.shell", "no-such-key"));
    EXPECT_FALSE(GSettingsReader::text("org.gnome.shell", "favorite-apps"));
    EXPECT_TRUE(GSettingsReader::textList("org.gnome.shell", "favorite-apps"));
}

}  // namespace
}  // namespace corvane
