#include "host/platform/files/FileSystem.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <sys/stat.h>

namespace corvane {
namespace {

using host_test::TemporaryHome;

mode_t permissions(const QString& path) {
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

TEST(FileSystemTest, ReplacingKeepsThePermissionBitsAndLeavesNoTemporaryFile) {
    TemporaryHome home;
    const QString target = home.filePath("deck.yaml");
    home.writeFile("deck.yaml", "old");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);

    ASSERT_TRUE(
        FileSystem::writeAtomically(target, home.filePath(".deck.tmp"), "new", FileSystem::WriteMode::replaceExisting));
    EXPECT_EQ(home.readFile("deck.yaml"), "new");
    EXPECT_EQ(permissions(target), 0600u);
    EXPECT_FALSE(QFileInfo::exists(home.filePath(".deck.tmp")));
}

TEST(FileSystemTest, CreatingNewNeverReplacesAndRemovesItsTemporaryFile) {
    TemporaryHome home;
    home.writeFile("deck.yaml", "theirs");
    const auto written = FileSystem::writeAtomically(home.filePath("deck.yaml"), home.filePath(".deck.tmp"), "ours",
                                                     FileSystem::WriteMode::createNew);
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().alreadyExists());
    EXPECT_EQ(home.readFile("deck.yaml"), "theirs");
    EXPECT_FALSE(QFileInfo::exists(home.filePath(".deck.tmp")));
}

TEST(FileSystemTest, ALinkPlantedAtTheTemporaryPathIsReplacedNotWrittenThrough) {
    TemporaryHome home;
    home.writeFile("victim", "untouched");
    ASSERT_TRUE(QFile::link(home.filePath("victim"), home.filePath(".deck.tmp")));
    ASSERT_TRUE(FileSystem::writeAtomically(home.filePath("deck.yaml"), home.filePath(".deck.tmp"), "text",
                                            FileSystem::WriteMode::createNew));
    EXPECT_EQ(home.readFile("victim"), "untouched");
    EXPECT_EQ(home.readFile("deck.yaml"), "text");
}

TEST(FileSystemTest, ReadingRefusesTextThatIsNotUTF8) {
    TemporaryHome home;
    home.writeFile("latin1.yaml", "caf\xe9");
    const auto text = FileSystem::readText(home.filePath("latin1.yaml"));
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().code, EILSEQ);
    EXPECT_NE(text.error().describe().find("not UTF-8"), std::string::npos);

    const auto missing = FileSystem::readText(home.filePath("missing.yaml"));
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().notFound());
}

}  // namespace
}  // namespace corvane
