/*
 * Builds a small tree of icon themes in a temporary folder and checks which file IconTheme picks
 * for a name at size 48, and when it notices files added later. The fixture writes the tree first,
 * then each test makes its own IconTheme over it. Time comes from a simulated clock, so an index
 * grows old only when a test advances that clock. Results are turned into paths relative to the
 * temporary folder, so expectations read like the tree itself.
 */
#include "host/platform/icons/IconTheme.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

namespace corvane {
namespace {

using namespace std::chrono_literals;

// Two base folders ("user" before "system") with the theme Corvane, which inherits Parent,
// and hicolor; plain icons in "pixmaps".
class IconThemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scalable folder serves sizes 8 to 512, so 48 is an exact match there. 24x24/apps
        // gives no type, which in the icon theme format means a threshold of 2: it serves 22 to
        // 26, and 48 lies outside.
        file("user/Corvane/index.theme",
             "[Icon Theme]\nName=Corvane\nInherits=Parent\nDirectories=48x48/apps,16x16/apps,scalable/apps,24x24/apps\n"
             "[48x48/apps]\nSize=48\nType=Fixed\n[16x16/apps]\nSize=16\nType=Fixed\n"
             "[scalable/apps]\nSize=64\nMinSize=8\nMaxSize=512\nType=Scalable\n[24x24/apps]\nSize=24\n");
        // An index without folders would hide the theme's icons if it were used. The folders
        // listed in the user's index have to be looked for under both bases, since small.png
        // exists only under "system".
        file("system/Corvane/index.theme", "[Icon Theme]\nName=Ignored, the user's index comes first\nDirectories=\n");
        // The same file sits under both bases, so the result shows which base is searched first.
        file("user/Corvane/48x48/apps/only-user.png");
        file("system/Corvane/48x48/apps/only-user.png");
        file("system/Corvane/16x16/apps/small.png");
        file("system/Corvane/scalable/apps/vector.svg");
        // Present here at 16 and in hicolor at exactly 48, so the order of themes and the
        // closeness in size pull in opposite directions.
        file("system/Corvane/16x16/apps/dup.png");
        file("system/Corvane/24x24/apps/near.png");
        file("system/Parent/index.theme", "[Icon Theme]\nDirectories=32x32/apps\n[32x32/apps]\nSize=32\nType=Fixed\n");
        file("system/Parent/32x32/apps/parent-only.png");
        file("system/hicolor/index.theme",
             "[Icon Theme]\nDirectories=48x48/apps,256x256/apps,64x64/apps\n[48x48/apps]\nSize=48\nType=Fixed\n"
             "[256x256/apps]\nSize=256\nType=Fixed\n[64x64/apps]\nSize=64\nType=Fixed\n");
        // Two formats of one icon in one folder: the png is expected to win.
        file("system/hicolor/48x48/apps/common.svg");
        file("system/hicolor/48x48/apps/common.png");
        file("system/hicolor/48x48/apps/dup.png");
        file("system/hicolor/256x256/apps/big.png");
        // Its ending is not that of an icon file, so the name "notes" must find nothing.
        file("system/hicolor/48x48/apps/notes.txt");
        file("pixmaps/pix.xpm");
        // A link to an icon file is an icon; a hidden file, a link to nothing and a folder are not.
        QFile::link(root.filePath("system/hicolor/48x48/apps/common.png"),
                    root.filePath("system/hicolor/48x48/apps/linked.png"));
        QFile::link(root.filePath("system/hicolor/48x48/apps/gone.png"),
                    root.filePath("system/hicolor/48x48/apps/dangling.png"));
        file("system/hicolor/48x48/apps/.hidden.png");
        QDir().mkpath(root.filePath("system/hicolor/48x48/apps/folder.png"));
    }

    // Makes the folders on the way as well, so tests can add icons to folders that do not exist
    // yet. The file is closed on return, hence complete before the next search.
    void file(const QString& relative, const QByteArray& contents = "icon") {
        const QString path = root.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(contents);
    }
    // An empty result stays empty, so "not found" can be compared like any path.
    std::optional<QString> relative(const std::optional<QString>& path) const {
        if (!path) return std::nullopt;
        return QDir(root.path()).relativeFilePath(*path);
    }
    // The base folders are given in order of precedence, followed by the pixmap folder and the
    // theme's name.
    IconTheme theme(std::string name) {
        return IconTheme(
            {{root.filePath("user"), root.filePath("system")}, {root.filePath("pixmaps")}, std::move(name)}, clock);
    }

    QTemporaryDir root;
    SimulatedClock clock;
};

TEST_F(IconThemeTest, FindsTheBestFileOfTheThemeThenOfWhatItInheritsThenHicolorThenPixmaps) {
    IconTheme icons = theme("Corvane");
    // "parent-only" at 32 and "big" at 256 do not match 48, yet the only file there is serves
    // rather than none. The empty name and the one with ".." must give nothing instead of a path
    // pieced together from them.
    const std::vector<std::pair<std::string, std::optional<QString>>> cases = {
        {"only-user", "user/Corvane/48x48/apps/only-user.png"},
        {"vector", "system/Corvane/scalable/apps/vector.svg"},
        // Nearest in size when no folder is made for 48: 24 (threshold 2) is nearer than 16.
        {"small", "system/Corvane/16x16/apps/small.png"},
        {"near", "system/Corvane/24x24/apps/near.png"},
        // The theme's own icon of another size wins over hicolor's exact one.
        {"dup", "system/Corvane/16x16/apps/dup.png"},
        {"parent-only", "system/Parent/32x32/apps/parent-only.png"},
        {"common", "system/hicolor/48x48/apps/common.png"},
        {"common.png", "system/hicolor/48x48/apps/common.png"},
        {"big", "system/hicolor/256x256/apps/big.png"},
        {"pix", "pixmaps/pix.xpm"},
        {"notes", std::nullopt},
        {"linked", "system/hicolor/48x48/apps/linked.png"},
        {"dangling", std::nullopt},
        {".hidden", std::nullopt},
        {"folder", std::nullopt},
        {"missing", std::nullopt},
        {"../hicolor/48x48/apps/common", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, path] : cases) EXPECT_EQ(relative(icons.find(name, 48)), path) << name;
}

TEST_F(IconThemeTest, WithoutTheUsersThemeHicolorServes) {
    IconTheme icons = theme("");
    // With no theme named, Corvane's folders are not searched: "dup" now comes from hicolor at 48,
    // and "only-user", which exists only in Corvane, is not found.
    EXPECT_EQ(relative(icons.find("dup", 48)), "system/hicolor/48x48/apps/dup.png");
    EXPECT_FALSE(icons.find("only-user", 48));
    IconTheme unknown = theme("NotInstalled");
    EXPECT_EQ(relative(unknown.find("common", 48)), "system/hicolor/48x48/apps/common.png");
}

TEST_F(IconThemeTest, AnIconInstalledLaterIsFoundOnceTheIndexIsRechecked) {
    IconTheme icons = theme("Corvane");
    // A stamp taken before the first search still holds after it: the first index is no change.
    const std::uint64_t before = icons.changeStamp();
    EXPECT_FALSE(icons.find("late", 48));
    EXPECT_EQ(icons.changeStamp(), before);
    // Into a folder of the theme that did not exist yet.
    file("system/hicolor/64x64/apps/late.png");
    // The file is there by now, but the clock has not moved, so the answer still comes from the
    // earlier index.
    EXPECT_FALSE(icons.find("late", 48));
    EXPECT_EQ(icons.changeStamp(), before);
    // Exactly one interval is enough for the recheck to be due.
    clock.advance(IconTheme::recheckInterval);
    EXPECT_EQ(relative(icons.find("late", 48)), "system/hicolor/64x64/apps/late.png");
    const std::uint64_t after = icons.changeStamp();
    EXPECT_NE(after, before) << "what the theme finds changed";
    // A recheck is due again when the stamp is read, and the stamp must not move merely because
    // time has passed.
    clock.advance(IconTheme::recheckInterval);
    EXPECT_EQ(icons.changeStamp(), after) << "nothing changed since";
    // Into a base folder that held no folder of the theme.
    file("user/hicolor/48x48/apps/late-user.png");
    clock.advance(IconTheme::recheckInterval);
    // The user's hicolor folder has no index of its own; the system's index lists 48x48/apps, and
    // that list holds for this base too.
    EXPECT_EQ(relative(icons.find("late-user", 48)), "user/hicolor/48x48/apps/late-user.png");
}

}  // namespace
}  // namespace corvane
