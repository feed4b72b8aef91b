/*
 * Checks where the list of favourite applications comes from: GNOME Shell's favorite-apps setting
 * or the launchers pinned to Plasma's task managers. The Plasma parser is tested on text alone,
 * first for collecting launchers and then for turning each into a desktop entry id or a kind of
 * preferred application. The tests of XdgDesktopApplications then combine both sources and check
 * which one wins. GSettings values live in the memory of this process and are shared by the tests,
 * so a test that sets favourites resets them.
 */
#include "host/platform/applications/PlasmaLaunchers.h"
#include "host/platform/applications/XdgDesktopApplications.h"
#include "host/platform/desktop/GSettingsReader.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtGlobal>

namespace corvane {
namespace {

// GSettings in this program reads the test schemas (GNOME Shell's favourites) and keeps values
// in memory: no test reads or writes the user's own settings. Set before anything asks GSettings.
const bool privateSettings = [] {
    // GIO chooses its schema source and its backend once per process, at first use. This
    // initialiser runs before the tests do, so both variables are in place by then.
    qputenv("GSETTINGS_SCHEMA_DIR", CORVANE_TEST_SCHEMA_DIR);
    qputenv("GSETTINGS_BACKEND", "memory");
    return true;
}();

TEST(XdgDesktopApplicationsTest, FavoritesAreGnomeShellsDashWithoutTheEntrySuffix) {
    ASSERT_TRUE(privateSettings);
    XdgDesktopApplications applications;
    // Nothing is pinned yet: the answer is an empty list.
    EXPECT_EQ(applications.favoriteApps(), std::vector<std::string>{});
    GSettings* shell = g_settings_new("org.gnome.shell");
    // "kitty" has no suffix to remove and must come through unchanged. The null pointer ends the
    // array for GLib.
    const gchar* const favorites[] = {"org.gnome.Nautilus.desktop", "firefox-esr.desktop", "kitty", nullptr};
    ASSERT_TRUE(g_settings_set_strv(shell, "favorite-apps", favorites));
    EXPECT_EQ(applications.favoriteApps(), (std::vector<std::string>{"org.gnome.Nautilus", "firefox-esr", "kitty"}));
    // The memory backend keeps the value beyond this test, and the Plasma test below starts from
    // an empty GNOME list.
    g_settings_reset(shell, "favorite-apps");
    g_object_unref(shell);
}

// Plasma's applets file: a panel with an icon task manager, a second task manager on another
// panel, and a launcher applet whose "launchers" key is not a task manager's.
constexpr std::string_view plasmaApplets = R"(
[ActionPlugins][0]
RightButton;NoModifier=org.kde.contextmenu

[Containments][2][Applets][5]
immutability=1
plugin=org.kde.plasma.icontasks

[Containments][2][Applets][5][Configuration][General]
launchers=preferred://filemanager,applications:org.kde.konsole.desktop,file:///usr/share/applications/firefox-esr.desktop,preferred://browser

[Containments][7][Applets][9]
plugin=org.kde.plasma.quicklaunch

[Containments][7][Applets][9][Configuration][General]
launchers=applications:org.kde.kate.desktop

[Containments][8][Applets][3]
plugin=org.kde.plasma.taskmanager

[Containments][8][Applets][3][Configuration][General]
launchers=applications:org.kde.konsole.desktop, applications:org.kde.dolphin.desktop
)";

// Konsole is pinned in both task managers and keeps only its first place; Dolphin follows it there
// after a comma and a space, and the space is dropped. Kate belongs to the quicklaunch applet and
// is left out, which makes five launchers.
TEST(PlasmaLaunchersTest, TheTaskManagersLaunchersInOrderOnce) {
    EXPECT_EQ(PlasmaLaunchers::launchers(plasmaApplets),
              (std::vector<std::string>{"preferred://filemanager", "applications:org.kde.konsole.desktop",
                                        "file:///usr/share/applications/firefox-esr.desktop", "preferred://browser",
                                        "applications:org.kde.dolphin.desktop"}));
    // A task manager without pinned launchers has none; a file without one has no answer.
    EXPECT_EQ(PlasmaLaunchers::launchers("[Containments][1][Applets][2]\nplugin=org.kde.plasma.taskmanager\n"),
              std::vector<std::string>{});
    // A launcher applet alone does not count as a task manager, so the result is absent rather
    // than empty; callers can tell the two apart.
    EXPECT_EQ(PlasmaLaunchers::launchers("[Containments][7][Applets][9]\nplugin=org.kde.plasma.quicklaunch\n"),
              std::nullopt);
    EXPECT_EQ(PlasmaLaunchers::launchers(""), std::nullopt);
}

TEST(PlasmaLaunchersTest, LaunchersNameDesktopEntriesOrPreferredApplications) {
    // Each row holds a launcher, the entry id it names and the kind of preferred application it
    // names; no row has both. A bare prefix such as "applications:" gives an absent value, not an
    // empty string, and a file launcher needs the .desktop suffix.
    const std::vector<std::tuple<std::string, std::optional<std::string>, std::optional<std::string>>> cases = {
        {"applications:org.kde.konsole.desktop", "org.kde.konsole", std::nullopt},
        {"applications:kitty", "kitty", std::nullopt},
        {"file:///usr/share/applications/firefox-esr.desktop", "firefox-esr", std::nullopt},
        {"file:///home/me/notes.txt", std::nullopt, std::nullopt},
        {"applications:", std::nullopt, std::nullopt},
        {"preferred://browser", std::nullopt, "browser"},
        {"preferred://", std::nullopt, std::nullopt},
        {"https://example.test/", std::nullopt, std::nullopt},
    };
    for (const auto& [launcher, id, kind] : cases) {
        EXPECT_EQ(PlasmaLaunchers::desktopId(launcher), id) << launcher;
        EXPECT_EQ(PlasmaLaunchers::preferredKind(launcher), kind) << launcher;
    }
}

TEST(XdgDesktopApplicationsTest, PlasmasLaunchersStandInWhereGnomeKeepsNoFavourites) {
    ASSERT_TRUE(privateSettings);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("plasma-org.kde.plasma.desktop-appletsrc"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "[Containments][8][Applets][3]\nplugin=org.kde.plasma.taskmanager\n"
        "[Containments][8][Applets][3][Configuration][General]\n"
        "launchers=applications:org.kde.konsole.desktop,preferred://mailer,"
        "file:///usr/share/applications/org.kde.kate.desktop,applications:org.kde.konsole.desktop\n");
    // Writes the buffered lines out: the QFile lives until the end of the test, but favoriteApps()
    // reads the file before that.
    file.close();
    XdgDesktopApplications applications(path);
    EXPECT_EQ(applications.favoriteApps(), (std::vector<std::string>{"org.kde.konsole", "org.kde.kate"}));

    // In a Plasma session its launchers come first, also where GNOME keeps favourites.
    GSettings* shell = g_settings_new("org.gnome.shell");
    const gchar* const favorites[] = {"org.gnome.Nautilus.desktop", nullptr};
    ASSERT_TRUE(g_settings_set_strv(shell, "favorite-apps", favorites));
    // The same object now gives GNOME's list, so the setting is read at the call and not kept from
    // the first answer.
    EXPECT_EQ(applications.favoriteApps(), std::vector<std::string>{"org.gnome.Nautilus"});
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    // Only the session's name changes here; the file and the GNOME favourites stay as they were,
    // and the order of the two sources turns round.
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    EXPECT_EQ(applications.favoriteApps(), (std::vector<std::string>{"org.kde.konsole", "org.kde.kate"}));
    qputenv("XDG_CURRENT_DESKTOP", desktop);
    // The last check below also needs this, as it expects GNOME's list to be empty.
    g_settings_reset(shell, "favorite-apps");
    g_object_unref(shell);

    // Without the file, GNOME's empty list is the answer.
    EXPECT_EQ(XdgDesktopApplications(folder.filePath(QStringLiteral("absent"))).favoriteApps(),
              std::vector<std::string>{});
}

// g_settings_new() ends the program when a schema is not installed, so the reader has to look
// schemas up before it opens them.
TEST(GSettingsReaderTest, MissingSchemasMissingKeysAndOtherTypesGiveNothing) {
    EXPECT_FALSE(GSettingsReader::text("org.corvane.NotInstalled", "key"));
    EXPECT_FALSE(GSettingsReader::textList("org.gnome.shell", "no-such-key"));
    // The key exists but holds a list of strings, so reading it as one text gives nothing.
    EXPECT_FALSE(GSettingsReader::text("org.gnome.shell", "favorite-apps"));
    // An empty list still counts as an answer.
    EXPECT_TRUE(GSettingsReader::textList("org.gnome.shell", "favorite-apps"));
}

}  // namespace
}  // namespace corvane
