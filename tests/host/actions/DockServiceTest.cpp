/*
 * Checks the list DockService builds for the client: the file manager first, then the favourite
 * applications, then the trash. Loading reads favourites, icons and the trash folder, while window
 * changes update only the running marks. Either way the list is published only when it differs
 * from the last one. The tests run in a temporary home, so the trash folder is under their
 * control, and they compare whole entries with the ones they expect.
 */
#include "host/actions/DockService.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/TemporaryHome.h"
#include "tests/host/support/simulated/SimulatedDesktopApplications.h"
#include "tests/host/support/simulated/SimulatedDesktopIcons.h"
#include "tests/host/support/simulated/SimulatedWindowLayer.h"

#include <gtest/gtest.h>

namespace corvane {

// Makes GoogleTest print entries readably when a comparison fails. It is found by
// argument-dependent lookup, so it has to stand in DockApp's own namespace and not in the unnamed
// one below.
void PrintTo(const DockApp& app, std::ostream* out) {
    *out << "{" << app.id << ", " << app.label << ", " << app.bundleId << ", " << app.iconData.value_or("no icon")
         << ", " << (app.isRunning ? "running" : "not running") << ", " << app.folderPath.value_or("no folder") << ", "
         << (app.isPersistent ? "persistent" : "recent") << "}";
}

namespace {

// Expects the icon text "icon of " plus the id, which is what SetUp registers for each installed
// application, and uses the id as the bundle id too.
DockApp app(std::string id, std::string label, bool running = false, bool persistent = true) {
    std::optional<std::string> icon = "icon of " + id;
    return {id, std::move(label), id, icon, running, std::nullopt, persistent};
}

class DockServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        applications.setDefaultFileManager("org.gnome.Nautilus");
        // The last column is the window class, which need not resemble the id: Firefox's windows
        // are recognised by "Navigator".
        for (const auto& [id, name, windowClass] : std::vector<std::tuple<std::string, std::string, std::string>>{
                 {"org.gnome.Nautilus", "Files", "org.gnome.Nautilus"},
                 {"firefox-esr", "Firefox ESR", "Navigator"},
                 {"org.gnome.Terminal", "Terminal", "gnome-terminal-server"},
                 {"org.gnome.Calculator", "Calculator", ""},
                 {"org.gnome.gedit", "Text Editor", ""}}) {
            applications.install({id, name, "icon-" + id, windowClass, ""});
            icons.add("icon-" + id, "icon of " + id);
        }
        icons.add("user-trash", "empty trash icon");
        icons.add("user-trash-full", "full trash icon");
        dock.onDockAppsChanged = [this](const std::vector<DockApp>& apps) { published.push_back(apps); };
    }

    // The folder path lies in the temporary home, so it matches only if the service looks for the
    // trash there as well.
    DockApp trash(const char* icon = "empty trash icon") const {
        return {"trash", "Trash",
                "trash", std::string(icon),
                false,   home.filePath(".local/share/Trash/files").toStdString(),
                true};
    }
    DockApp files(bool running = false) const { return app("org.gnome.Nautilus", "Files", running); }
    // Returns the list after a fresh read. Calling it again with nothing changed publishes nothing
    // more.
    std::vector<DockApp> loaded(std::optional<std::vector<std::string>> favorites) {
        applications.setFavoriteApps(std::move(favorites));
        dock.loadDockApps();
        return dock.dockApps();
    }

    // Comes before the service, so the temporary home is in place by the time the service is built
    // and until after it is gone.
    host_test::TemporaryHome home;
    SimulatedDesktopApplications applications;
    SimulatedDesktopIcons icons;
    SimulatedWindowLayer windows;
    DockService dock{applications, icons, windows};
    std::vector<std::vector<DockApp>> published;
    host_test::LogCapture log;
};

TEST_F(DockServiceTest, TheFavouritesFollowTheFileManagerAndPrecedeTheTrash) {
    // This window has no application id, so the terminal is found running through its class alone.
    windows.setWindows({{2, "", "gnome-terminal-server", "Gnome-terminal", "Terminal"}});
    // The file manager is also a favourite but appears once, and the application that is not
    // installed is dropped. That leaves Files, Firefox, Terminal and the trash, the 4 of the log
    // message.
    EXPECT_EQ(loaded(std::vector<std::string>{"org.gnome.Nautilus", "firefox-esr", "org.corvane.Uninstalled",
                                              "org.gnome.Terminal"}),
              (std::vector<DockApp>{files(), app("firefox-esr", "Firefox ESR"),
                                    app("org.gnome.Terminal", "Terminal", true), trash()}));
    EXPECT_EQ(published.size(), 1u);
    EXPECT_EQ(log.messages(QStringLiteral("DockService")).back(), QStringLiteral("Loaded 4 Dock apps"));
}

TEST_F(DockServiceTest, ADesktopWithoutFavouritesShowsTheFileManagerAndTheTrashQuietly) {
    // A desktop that has no favourites setting and one whose list is empty must give the same two
    // entries.
    for (const auto& favorites :
         {std::optional<std::vector<std::string>>{}, std::optional(std::vector<std::string>{})}) {
        log.clear();
        EXPECT_EQ(loaded(favorites), (std::vector<DockApp>{files(), trash()}));
        for (const auto& line : log.lines()) EXPECT_LE(line.type, QtInfoMsg) << line.message.toStdString();
    }
}

TEST_F(DockServiceTest, TheTrashIconShowsWhetherTheTrashHoldsFiles) {
    EXPECT_EQ(loaded(std::nullopt).back(), trash());
    // Hidden names alone leave the trash empty.
    home.writeFile(QStringLiteral(".local/share/Trash/files/.hidden"), "x");
    EXPECT_EQ(loaded(std::nullopt).back(), trash());
    // The first visible name in the folder is what switches the icon to the full trash.
    home.writeFile(QStringLiteral(".local/share/Trash/files/letter.txt"), "x");
    EXPECT_EQ(loaded(std::nullopt).back(), trash("full trash icon"));
}

TEST_F(DockServiceTest, SixtyEntriesAreCutToFiftyLosingTheEnd) {
    std::vector<std::string> favorites;
    // 58 favourites plus the file manager and the trash make 60.
    for (int i = 1; i <= 58; ++i) {
        const std::string id = "org.corvane.App" + std::to_string(i);
        applications.install({id, "App " + std::to_string(i), "", "", ""});
        favorites.push_back(id);
    }
    const auto listed = loaded(favorites);
    ASSERT_EQ(listed.size(), 50u);
    EXPECT_EQ(listed.front(), files());
    // The cut keeps the file manager and the first 49 favourites, so App50 to App58 and the trash
    // fall off the end.
    EXPECT_EQ(listed.back().id, "org.corvane.App49");
    EXPECT_TRUE(log.contains(QStringLiteral("Dock has 60 apps, limiting to 50 for iOS client.")));
}

TEST_F(DockServiceTest, WithoutAFileManagerTheDockStartsWithItsOwnApplications) {
    // With no default file manager there is no placeholder in its position: the first favourite
    // moves up, and the trash still closes the list.
    applications.setDefaultFileManager(std::nullopt);
    EXPECT_EQ(loaded(std::vector<std::string>{"firefox-esr"}),
              (std::vector<DockApp>{app("firefox-esr", "Firefox ESR"), trash()}));
}

TEST_F(DockServiceTest, RunningMarksFollowTheWindowsAndOnlyAChangeIsPublished) {
    loaded(std::vector<std::string>{"firefox-esr"});
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(dock.dockApps(), (std::vector<DockApp>{files(), app("firefox-esr", "Firefox ESR"), trash()}));

    // Windows opening change the marks without a new read.
    windows.setWindows(
        {{7, "org.gnome.Calculator", "", "", "Calculator"}, {8, "", "Navigator", "firefox-esr", "Mozilla"}});
    // Firefox is matched through "Navigator". The calculator is running too, but it is no
    // favourite and gets no entry.
    const std::vector<DockApp> running = {files(), app("firefox-esr", "Firefox ESR", true), trash()};
    EXPECT_EQ(dock.dockApps(), running);
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published.back(), running);

    // Neither a refresh of the marks nor a full read finds a difference, so the count stays at 2.
    dock.refreshRunningStatus();
    dock.loadDockApps();
    EXPECT_EQ(published.size(), 2u);

    // A changed icon alone is a change.
    icons.add("icon-firefox-esr", "new icon of firefox-esr");
    dock.loadDockApps();
    ASSERT_EQ(published.size(), 3u);
    EXPECT_EQ(published.back()[1].iconData, "new icon of firefox-esr");

    // Closing the windows takes away the running mark only; as a favourite, Firefox keeps its
    // entry.
    windows.setWindows({});
    EXPECT_EQ(published.back().size(), 3u);
    EXPECT_FALSE(published.back()[1].isRunning);
}

TEST_F(DockServiceTest, IconsThatCannotBeDrawnAreLeftOut) {
    // A broken icon costs an entry its picture, not its place: all three entries remain, and each
    // failure is logged.
    icons.markBroken("icon-firefox-esr");
    icons.markBroken("user-trash");
    const auto apps = loaded(std::vector<std::string>{"firefox-esr"});
    ASSERT_EQ(apps.size(), 3u);
    EXPECT_FALSE(apps[1].iconData);
    EXPECT_FALSE(apps[2].iconData);
    for (const char* line : {"Failed to encode icon as PNG for firefox-esr", "Failed to encode trash icon as PNG"}) {
        EXPECT_TRUE(log.contains(QLatin1String(line))) << line;
    }
}

}  // namespace
}  // namespace corvane
