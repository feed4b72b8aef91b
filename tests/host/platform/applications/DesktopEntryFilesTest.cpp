/*
 * Runs DesktopEntryFiles on two temporary folders, "user" ahead of "system", that each test fills
 * with small desktop entries. The tests look entries up by id, list them all and compare change
 * stamps. Throughout, the folder order decides: an id found in the user's folder settles the
 * answer for the system's folder too, even when that entry is hidden.
 */
#include "host/platform/applications/DesktopEntryFiles.h"

#include <gtest/gtest.h>
#include <sys/time.h>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace corvane {
namespace {

class DesktopEntryFilesTest : public ::testing::Test {
protected:
    // The members are built before this runs, so entries gets the two paths while the folders do
    // not exist yet.
    void SetUp() override {
        QDir(root.path()).mkpath(QStringLiteral("user"));
        QDir(root.path()).mkpath(QStringLiteral("system"));
    }
    void write(const QString& folder, const QString& name, const QByteArray& lines) {
        // The file is closed, and its buffered bytes written out, when this object goes at the end
        // of the function; a lookup after write() sees the whole entry.
        QFile file(root.filePath(folder + QLatin1Char('/') + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines);
    }

    QTemporaryDir root;
    // The order of the list is the precedence: user first, then system.
    DesktopEntryFiles entries{{root.filePath(QStringLiteral("user")), root.filePath(QStringLiteral("system"))}};
};

TEST_F(DesktopEntryFilesTest, ReadsTheFirstEntryOfAnIdWithItsNameIconWindowClassAndProgram) {
    write("user", "org.corvane.Editor.desktop",
          "[Desktop Entry]\nType=Application\nName=Editor\nIcon=org.corvane.Editor\n"
          "Exec=\"/opt/corvane editor/bin/editor\" %F\nStartupWMClass=CorvaneEditor\n"
          "[Desktop Action new]\nName=Other\n");
    write("system", "org.corvane.Editor.desktop", "[Desktop Entry]\nType=Application\nName=Old Editor\nExec=old\n");
    write("system", "org.corvane.Tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=tool --verbose\n");

    // The program is the file name of the first word of Exec: the quotes keep "/opt/corvane
    // editor/bin/editor" together despite its space, which gives "editor", and "tool --verbose"
    // gives "tool". The name is still Editor, as the action group's Name=Other does not count.
    const DesktopEntry editor{"org.corvane.Editor", "Editor", "org.corvane.Editor", "CorvaneEditor", "editor"};
    EXPECT_EQ(entries.find("org.corvane.Editor"), editor);
    EXPECT_EQ(entries.find("org.corvane.Editor.desktop"), editor);
    EXPECT_EQ(entries.find("org.corvane.Tool"), (DesktopEntry{"org.corvane.Tool", "Tool", "", "", "tool"}));
}

TEST_F(DesktopEntryFilesTest, HiddenEntriesOtherTypesUnreadableFilesAndPathLikeIdsFindNothing) {
    // Hidden=true in the user's folder also masks the valid system entry of the same id written
    // next.
    write("user", "org.corvane.Hidden.desktop", "[Desktop Entry]\nType=Application\nName=Hidden\nHidden=true\n");
    write("system", "org.corvane.Hidden.desktop", "[Desktop Entry]\nType=Application\nName=Shadowed\n");
    write("user", "org.corvane.Link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://a.test\n");
    write("user", "broken.desktop", "this is no key file\n[[[");
    write("system", "inside.desktop", "[Desktop Entry]\nType=Application\nName=Inside\n");
    // Seen from either folder, "../system/inside" leads to a file that exists, so it is the form
    // of the id that must make the lookup fail.
    for (const char* id : {"org.corvane.Hidden", "org.corvane.Link", "broken", "org.corvane.Absent", "", ".desktop",
                           "../system/inside", "system/inside", "/etc/passwd"}) {
        EXPECT_FALSE(entries.find(id)) << id;
    }
    // The same file is found by its plain id, which shows that the file itself is a valid entry.
    EXPECT_TRUE(entries.find("inside"));
}

TEST_F(DesktopEntryFilesTest, AllListsEachIdOnceTheUsersFirstWithItsFile) {
    write("user", "org.corvane.Editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\n");
    write("user", "org.corvane.Hidden.desktop", "[Desktop Entry]\nType=Application\nName=Hidden\nHidden=true\n");
    // Its content is a valid entry; only the file name keeps it out of the list.
    write("user", "notes.txt", "[Desktop Entry]\nType=Application\nName=Notes\n");
    write("system", "org.corvane.Editor.desktop", "[Desktop Entry]\nType=Application\nName=Old Editor\n");
    write("system", "org.corvane.Tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\n");
    write("system", "org.corvane.Link.desktop", "[Desktop Entry]\nType=Link\nName=Link\n");
    std::vector<std::pair<std::string, QString>> found;
    for (const DesktopEntryFile& file : entries.all()) found.emplace_back(file.entry.name, file.path);
    EXPECT_EQ(found, (std::vector<std::pair<std::string, QString>>{
                         {"Editor", root.filePath(QStringLiteral("user/org.corvane.Editor.desktop"))},
                         {"Tool", root.filePath(QStringLiteral("system/org.corvane.Tool.desktop"))}}));
    EXPECT_EQ(entries.locate("org.corvane.Tool")->path, found[1].second);
}

TEST_F(DesktopEntryFilesTest, TheChangeStampChangesWhenAnEntryIsAddedOrRemoved) {
    // Folders last changed long ago, so that a change now shows in their times.
    const auto changedLongAgo = [&](const char* folder) {
        // Access and modification time, both in September 2001. Using one fixed value lets a later
        // call bring back exactly the earlier state.
        const timeval times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
        ASSERT_EQ(::utimes(QFile::encodeName(root.filePath(QString::fromLatin1(folder))).constData(), times), 0);
    };
    changedLongAgo("user");
    changedLongAgo("system");
    const std::uint64_t before = entries.changeStamp();
    EXPECT_EQ(entries.changeStamp(), before);

    write("system", "org.corvane.Tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=tool\n");
    EXPECT_NE(entries.changeStamp(), before);

    changedLongAgo("system");
    // The new entry is still there, yet the old stamp returns with the old folder time. This also
    // sets the starting point for the removal, which moves the time again.
    EXPECT_EQ(entries.changeStamp(), before) << "the stamp is the folders' state";
    ASSERT_TRUE(QFile::remove(root.filePath(QStringLiteral("system/org.corvane.Tool.desktop"))));
    EXPECT_NE(entries.changeStamp(), before);
}

}  // namespace
}  // namespace corvane
