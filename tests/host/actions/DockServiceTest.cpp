#include "host/actions/DockService.h"
#include "host/platform/files/PropertyList.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/TemporaryHome.h"
#include "tests/host/support/simulated/SimulatedDesktopApplications.h"
#include "tests/host/support/simulated/SimulatedDesktopIcons.h"
#include "tests/host/support/simulated/SimulatedWindowLayer.h"

#include <gtest/gtest.h>
#include <QtCore/QFile>

namespace corvane {

void PrintTo(const DockApp& app, std::ostream* out) {
    *out << "{" << app.id << ", " << app.label << ", " << app.bundleId << ", " << app.iconData.value_or("no icon")
         << ", " << (app.isRunning ? "running" : "not running") << ", " << app.folderPath.value_or("no folder") << ", "
         << (app.isPersistent ? "persistent" : "recent") << "}";
}

namespace {

std::string tile(const std::string& tileData, const std::string& type = "file-tile") {
    return "<dict><key>tile-data</key>" + tileData + "<key>tile-type</key><string>" + type + "</string></dict>";
}
std::string appTile(const std::string& label, const std::string& bundleId) {
    return tile("<dict><key>file-label</key><string>" + label + "</string><key>bundle-identifier</key><string>" +
                bundleId + "</string></dict>");
}
std::string folderTile(const std::string& label, const std::string& url) {
    return tile("<dict><key>file-label</key><string>" + label +
                    "</string><key>file-data</key><dict><key>_CFURLString</key><string>" + url +
                    "</string></dict></dict>",
                "directory-tile");
}
std::string trashTile() { return tile("<dict/>", "trash-tile"); }

// A Dock preference file; an absent part leaves its key out.
QByteArray dockPlist(std::optional<std::string> persistent, std::optional<std::string> recent = std::nullopt,
                     std::optional<std::string> others = std::nullopt) {
    std::string body;
    if (persistent) body += "<key>persistent-apps</key>" + *persistent;
    if (recent) body += "<key>recent-apps</key>" + *recent;
    if (others) body += "<key>persistent-others</key>" + *others;
    return QByteArray::fromStdString("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>" + body +
                                     "</dict></plist>");
}
std::string array(const std::string& items) { return "<array>" + items + "</array>"; }

DockApp app(std::string id, std::string label, bool running = false, bool persistent = true) {
    std::optional<std::string> icon = "icon of " + id;
    return {id, std::move(label), id, icon, running, std::nullopt, persistent};
}
DockApp uninstalled(std::string id, std::string label) {
    return {id, std::move(label), id, std::nullopt, false, std::nullopt, true};
}
DockApp folder(std::string id, std::string label, std::optional<std::string> path, bool withIcon = true) {
    return {id,    std::move(label), id,  withIcon && path ? std::optional<std::string>("folder icon") : std::nullopt,
            false, std::move(path),  true};
}

class DockServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        applications.setDefaultFileManager("org.gnome.Nautilus");
        for (const auto& [id, name, windowClass] : std::vector<std::tuple<std::string, std::string, std::string>>{
                 {"org.gnome.Nautilus", "Files", "org.gnome.Nautilus"},
                 {"firefox-esr", "Firefox ESR", "Navigator"},
                 {"org.gnome.Terminal", "Terminal", "gnome-terminal-server"},
                 {"org.gnome.Calculator", "Calculator", ""},
                 {"org.gnome.gedit", "Text Editor", ""}}) {
            applications.install({id, name, "icon-" + id, windowClass, ""});
            icons.add("icon-" + id, "icon of " + id);
        }
        icons.add("folder", "folder icon");
        icons.add("user-trash", "empty trash icon");
        icons.add("user-trash-full", "full trash icon");
        dock.onDockAppsChanged = [this](const std::vector<DockApp>& apps) { published.push_back(apps); };
    }

    void writePreferences(const QByteArray& contents) { home.writeFile(QStringLiteral("dock.plist"), contents); }
    DockApp trash(const char* icon = "empty trash icon") const {
        return {"trash", "Trash",
                "trash", std::string(icon),
                false,   home.filePath(".local/share/Trash/files").toStdString(),
                true};
    }
    DockApp files(bool running = false) const { return app("org.gnome.Nautilus", "Files", running); }
    std::vector<DockApp> loaded(const QByteArray& preferences) {
        writePreferences(preferences);
        dock.loadDockApps();
        return dock.dockApps();
    }

    host_test::TemporaryHome home;
    SimulatedDesktopApplications applications;
    SimulatedDesktopIcons icons;
    SimulatedWindowLayer windows;
    DockService dock{{home.filePath(QStringLiteral("dock.plist"))}, applications, icons, windows};
    std::vector<std::vector<DockApp>> published;
    host_test::LogCapture log;
};

TEST_F(DockServiceTest, ReadsTheDockInBothFileFormats) {
    windows.setWindows({{1, "", "org.gnome.Calculator", "org.gnome.Calculator", "Calculator"},
                        {2, "", "gnome-terminal-server", "Gnome-terminal", "Terminal"}});
    const std::vector<DockApp> expected = {
        files(),
        app("firefox-esr", "Firefox"),
        app("org.gnome.Terminal", "Terminal", true),
        uninstalled("com.apple.Safari", "Safari"),
        app("org.gnome.Calculator", "Calculator", true, false),
        folder("folder-downloads", "Downloads", "/home/me/Downloads"),
        folder("folder-my-projects", "My Projects", "/home/me/My Projects"),
        trash(),
    };
    for (const char* fixture : {"dock.xml.plist", "dock.binary.plist"}) {
        QFile file(QStringLiteral(CORVANE_FIXTURES_DIR "/dock/") + QLatin1String(fixture));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(loaded(file.readAll()), expected) << fixture;
    }
    EXPECT_EQ(published.size(), 1u);
    EXPECT_TRUE(log.contains(QStringLiteral("Could not find app URL for bundle ID: com.apple.Safari")));
    EXPECT_EQ(log.messages(QStringLiteral("DockService")).back(), QStringLiteral("Loaded 8 Dock apps"));
}

TEST_F(DockServiceTest, MissingKeysAndIncompleteTilesLeaveOutOnlyTheirPart) {
    struct Case {
        const char* name;
        QByteArray preferences;
        std::vector<DockApp> expected;
    };
    const std::string firefox = appTile("Firefox", "firefox-esr");
    const std::vector<Case> cases = {
        {"no keys", dockPlist(std::nullopt), {files(), trash()}},
        {"not an array", dockPlist("<string>" + firefox + "</string>"), {files(), trash()}},
        {"an array holding a non-dictionary", dockPlist(array(firefox + "<string>x</string>")), {files(), trash()}},
        {"tiles lacking keys",
         dockPlist(array(firefox + tile("<string>no data</string>") +
                         tile("<dict><key>bundle-identifier</key><string>a.b</string></dict>") +
                         tile("<dict><key>file-label</key><string>No id</string></dict>") +
                         tile("<dict><key>file-label</key><string>Number</string><key>bundle-identifier</"
                              "key><integer>4</integer></dict>"))),
         {files(), app("firefox-esr", "Firefox"), trash()}},
        {"folders without a usable address",
         dockPlist(std::nullopt, std::nullopt,
                   array(tile("<dict><key>file-label</key><string>No Data</string></dict>", "directory-tile") +
                         folderTile("Not A URL", "not a url") + folderTile("Web", "https://a.test/folder/") +
                         folderTile("Plain Path", "/srv/share/") + tile("<dict/>", "directory-tile") +
                         tile("<string>x</string>", "trash-tile"))),
         {files(), folder("folder-no-data", "No Data", std::nullopt),
          folder("folder-not-a-url", "Not A URL", std::nullopt), folder("folder-web", "Web", std::nullopt),
          folder("folder-plain-path", "Plain Path", "/srv/share"), trash()}},
    };
    for (const Case& each : cases) EXPECT_EQ(loaded(each.preferences), each.expected) << each.name;
}

TEST_F(DockServiceTest, FolderIdsAreTheirLabelInLowerCaseWithSpacesAsHyphens) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"My Projects", "folder-my-projects"},
        {"Two  Spaces", "folder-two--spaces"},
        {"Ünïcode Straße", "folder-ünïcode-straße"},
        {"Tab\tand_under", "folder-tab\tand_under"},
    };
    std::string tiles;
    for (const auto& [label, id] : cases) tiles += folderTile(label, "file:///tmp/x");
    const auto apps = loaded(dockPlist(std::nullopt, std::nullopt, array(tiles)));
    ASSERT_EQ(apps.size(), cases.size() + 2);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(apps[i + 1].id, cases[i].second);
        EXPECT_EQ(apps[i + 1].bundleId, cases[i].second);
        EXPECT_EQ(apps[i + 1].label, cases[i].first);
    }
}

TEST_F(DockServiceTest, ATrashTileAddsATrashAndTheTrashIsStillAppended) {
    const QByteArray preferences =
        dockPlist(std::nullopt, std::nullopt, array(trashTile() + folderTile("Docs", "file:///d")));
    EXPECT_EQ(loaded(preferences),
              (std::vector<DockApp>{files(), trash(), folder("folder-docs", "Docs", "/d"), trash()}));
    // Hidden names alone leave the trash empty.
    home.writeFile(QStringLiteral(".local/share/Trash/files/.hidden"), "x");
    EXPECT_EQ(loaded(preferences).back(), trash());
    home.writeFile(QStringLiteral(".local/share/Trash/files/letter.txt"), "x");
    EXPECT_EQ(loaded(preferences).back(), trash("full trash icon"));
}

TEST_F(DockServiceTest, SixtyEntriesAreCutToFiftyLosingTheEnd) {
    std::string apps;
    for (int i = 1; i <= 50; ++i) apps += appTile("App " + std::to_string(i), "org.corvane.App" + std::to_string(i));
    std::string others;
    for (int i = 1; i <= 8; ++i) others += folderTile("Folder " + std::to_string(i), "file:///f" + std::to_string(i));
    const auto listed = loaded(dockPlist(array(apps), std::nullopt, array(others)));
    ASSERT_EQ(listed.size(), 50u);
    EXPECT_EQ(listed.front(), files());
    EXPECT_EQ(listed.back().id, "org.corvane.App49");
    EXPECT_TRUE(log.contains(QStringLiteral("Dock has 60 apps, limiting to 50 for iOS client.")));
}

TEST_F(DockServiceTest, AFileThatCannotBeReadKeepsTheLastRead) {
    dock.loadDockApps();
    EXPECT_TRUE(dock.dockApps().empty());
    EXPECT_TRUE(published.empty());
    EXPECT_TRUE(
        log.contains(QStringLiteral("Failed to read Dock plist at ") + home.filePath(QStringLiteral("dock.plist"))));

    const auto first = loaded(dockPlist(array(appTile("Firefox", "firefox-esr"))));
    for (const QByteArray& unusable :
         {QByteArray("no property list"),
          QByteArray(dockPlist(std::nullopt)).replace("<dict>", "<array>").replace("</dict>", "</array>")}) {
        log.clear();
        EXPECT_EQ(loaded(unusable), first);
        EXPECT_TRUE(log.contains(QStringLiteral("Failed to parse Dock plist")));
    }
    EXPECT_EQ(published.size(), 1u);
}

TEST_F(DockServiceTest, WithoutAFileGnomesFavoritesStandIn) {
    applications.setFavoriteApps(
        std::vector<std::string>{"org.gnome.Nautilus", "firefox-esr", "org.corvane.Uninstalled", "org.gnome.Terminal"});
    dock.loadDockApps();
    EXPECT_EQ(dock.dockApps(), (std::vector<DockApp>{files(), app("firefox-esr", "Firefox ESR"),
                                                     app("org.gnome.Terminal", "Terminal"), trash()}));
    // Once the file exists it is what counts.
    EXPECT_EQ(loaded(dockPlist(std::nullopt)), (std::vector<DockApp>{files(), trash()}));
}

TEST_F(DockServiceTest, WithoutAFileManagerTheDockStartsWithItsOwnApplications) {
    applications.setDefaultFileManager(std::nullopt);
    EXPECT_EQ(loaded(dockPlist(array(appTile("Firefox", "firefox-esr")))),
              (std::vector<DockApp>{app("firefox-esr", "Firefox"), trash()}));
}

TEST_F(DockServiceTest, RunningMarksFollowTheWindowsAndOnlyAChangeIsPublished) {
    loaded(dockPlist(array(appTile("Firefox", "firefox-esr")), array(appTile("Calculator", "org.gnome.Calculator"))));
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(dock.dockApps(), (std::vector<DockApp>{files(), app("firefox-esr", "Firefox"), trash()}));

    // Windows opening change the marks without a new read.
    windows.setWindows(
        {{7, "org.gnome.Calculator", "", "", "Calculator"}, {8, "", "Navigator", "firefox-esr", "Mozilla"}});
    const std::vector<DockApp> running = {files(), app("firefox-esr", "Firefox", true),
                                          app("org.gnome.Calculator", "Calculator", true, false), trash()};
    EXPECT_EQ(dock.dockApps(), running);
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published.back(), running);

    dock.refreshRunningStatus();
    dock.loadDockApps();
    EXPECT_EQ(published.size(), 2u);

    // A changed icon alone is a change.
    icons.add("icon-firefox-esr", "new icon of firefox-esr");
    dock.loadDockApps();
    ASSERT_EQ(published.size(), 3u);
    EXPECT_EQ(published.back()[1].iconData, "new icon of firefox-esr");

    windows.setWindows({});
    EXPECT_EQ(published.back().size(), 3u);
    EXPECT_FALSE(published.back()[1].isRunning);
}

TEST_F(DockServiceTest, IconsThatCannotBeDrawnAreLeftOut) {
    icons.markBroken("icon-firefox-esr");
    icons.markBroken("folder");
    icons.markBroken("user-trash");
    const auto apps = loaded(
        dockPlist(array(appTile("Firefox", "firefox-esr")), std::nullopt, array(folderTile("Docs", "file:///d"))));
    ASSERT_EQ(apps.size(), 4u);
    EXPECT_FALSE(apps[1].iconData);
    EXPECT_FALSE(apps[2].iconData);
    EXPECT_FALSE(apps[3].iconData);
    for (const char* line : {"Failed to encode icon as PNG for firefox-esr",
                             "Failed to encode folder icon as PNG for /d", "Failed to encode trash icon as PNG"}) {
        EXPECT_TRUE(log.contains(QLatin1String(line))) << line;
    }
}

}  // namespace
}  // namespace corvane
