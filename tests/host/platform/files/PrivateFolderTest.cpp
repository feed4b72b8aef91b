/*
 * Exercises PrivateFolder on a real temporary folder: how it creates and narrows folders and
 * files, refuses symbolic links and replaces files atomically. The fixture lays out two
 * neighbours, root() to work in and elsewhere() as the target of planted links. Tests open a
 * PrivateFolder below root(), act through it, then look at the disk with plain Qt calls, so the
 * class is not checked by its own answers. Where links are planted, expectElsewhereUntouched()
 * shows that nothing went through them.
 */
#include "host/platform/files/PrivateFolder.h"
#include "tests/host/support/FilePermissions.h"
#include "tests/host/support/LogCapture.h"

#include <gtest/gtest.h>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <vector>

namespace corvane {
namespace {

using host_test::filePermissions;

// A root folder of the user's, and "elsewhere": a folder and a file that stand for what another
// user owns, which no operation may touch.
struct PrivateFolderTest : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(root()));
        ASSERT_TRUE(QDir().mkpath(elsewhere()));
        QFile file(elsewhereFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("theirs");
        file.close();
        // Set explicitly, since the umask still applies when the file is created. 0644 also
        // differs from the 0600 of private files, so a narrowing that went through a link would
        // show.
        ASSERT_TRUE(host_test::setFilePermissions(elsewhereFile(), 0644));
        // What is created must be private whatever the umask lets through.
        previousMask = ::umask(0);
    }
    // The umask belongs to the whole process, so tests that run later would inherit the 0 set
    // above.
    void TearDown() override { ::umask(previousMask); }

    QString root() const { return dir.filePath("root"); }
    QString elsewhere() const { return dir.filePath("elsewhere"); }
    QString elsewhereFile() const { return dir.filePath("elsewhere/file"); }
    QByteArray read(const QString& path) const {
        QFile file(path);
        // A file that cannot be opened reads as empty, so callers compare with text that is not
        // empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The other user's things are as they were.
    void expectElsewhereUntouched() const {
        // Hidden entries are listed too, so a temporary file with a leading dot would also be
        // noticed.
        EXPECT_EQ(QDir(elsewhere()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"file"});
        EXPECT_EQ(read(elsewhereFile()), "theirs");
        EXPECT_EQ(filePermissions(elsewhereFile()), 0644u);
    }

    QTemporaryDir dir;
    mode_t previousMask = 0;
};

TEST_F(PrivateFolderTest, FoldersAreCreatedAndNarrowedPrivateBelowTheRootOnly) {
    // The root and "wide" both start at 0755; only "wide" may end at 0700. That tells narrowing an
    // existing folder below the root from touching the root itself.
    ASSERT_TRUE(host_test::setFilePermissions(root(), 0755));
    ASSERT_TRUE(QDir().mkpath(root() + "/wide"));
    ASSERT_TRUE(host_test::setFilePermissions(root() + "/wide", 0755));

    auto folder = PrivateFolder::open(root(), "wide/new/deeper");
    ASSERT_TRUE(folder) << folder.error().describe();
    // True although "wide" stood there before: "new" and "deeper" were missing. The second open of
    // the same path, below, finds all three and must say false.
    EXPECT_TRUE(folder->created());
    EXPECT_EQ(folder->path(), root() + "/wide/new/deeper");
    EXPECT_EQ(filePermissions(root()), 0755u) << "the user's folder is left as it is";
    for (const char* own : {"/wide", "/wide/new", "/wide/new/deeper"})
        EXPECT_EQ(filePermissions(root() + own), 0700u) << own;

    auto again = PrivateFolder::open(root(), "wide/new/deeper", PrivateFolder::Missing::fail);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->created());
    const auto missing = PrivateFolder::open(root(), "absent", PrivateFolder::Missing::fail);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().notFound());
    EXPECT_FALSE(QFileInfo::exists(root() + "/absent"));

    // A root that is a link is the user's choice and is followed.
    ASSERT_TRUE(QFile::link(root(), dir.filePath("linked-root")));
    auto throughLink = PrivateFolder::open(dir.filePath("linked-root"), "wide");
    ASSERT_TRUE(throughLink);
    // The canonical path has every link resolved, so this holds only if resolvedPath() names the
    // real folder and not the way through linked-root.
    EXPECT_EQ(throughLink->resolvedPath(), QFileInfo(root() + "/wide").canonicalFilePath());
}

TEST_F(PrivateFolderTest, ALinkWhereTheHostKeepsItsFilesIsRefusedAndNamedInTheLog) {
    auto folder = PrivateFolder::open(root(), "own");
    ASSERT_TRUE(folder);
    ASSERT_TRUE(QFile::link(elsewhere(), root() + "/own/folder"));
    ASSERT_TRUE(QFile::link(elsewhereFile(), root() + "/own/file"));
    // Its target does not exist. An open that creates what is missing would follow the link and
    // make the file in the other folder, which the loop checks for after each case.
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere/absent"), root() + "/own/dangling"));

    // `link` is the name that the error and the log must give. For "own/folder/below" that is
    // "folder", the component that is the link, and not the whole path asked for.
    struct Case {
        const char* what;
        const char* link;
        std::function<std::optional<FileError>()> run;
    };
    // The operations return results of different types; this reduces each to its error, or to none
    // when it succeeded, so that one table can hold them all.
    const auto error = [](const auto& result) -> std::optional<FileError> {
        if (result) return std::nullopt;
        return result.error();
    };
    const std::vector<Case> cases{
        {"a folder in it", "folder", [&] { return error(folder->folder("folder")); }},
        {"a folder on the way", "folder", [&] { return error(PrivateFolder::open(root(), "own/folder/below")); }},
        {"a folder not to be created", "folder",
         [&] { return error(folder->folder("folder", PrivateFolder::Missing::fail)); }},
        {"a file read", "file", [&] { return error(folder->readText("file")); }},
        {"a file appended to", "file", [&] { return error(folder->openToAppend("file")); }},
        {"a file held for a library", "file", [&] { return error(folder->holdPrivateFile("file")); }},
        {"a dangling link appended to", "dangling", [&] { return error(folder->openToAppend("dangling")); }},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that a refusal logged for one cannot pass for the next,
        // which may use the same link.
        host_test::LogCapture log;
        const std::optional<FileError> failed = c.run();
        ASSERT_TRUE(failed) << c.what;
        EXPECT_EQ(failed->code, ELOOP) << c.what;
        EXPECT_EQ(failed->path, root() + "/own/" + c.link) << c.what;
        EXPECT_TRUE(log.contains("[SECURITY] Refused to follow the symbolic link at " + root() + "/own/" + c.link))
            << c.what;
        expectElsewhereUntouched();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("elsewhere/absent"))) << c.what;
    }
    EXPECT_NE(FileError({FileError::Operation::write, "x", ELOOP}).describe().find("symbolic link"), std::string::npos);
}

TEST_F(PrivateFolderTest, AnAtomicWriteReplacesWhatStandsAtTheNameWithoutFollowingIt) {
    auto folder = PrivateFolder::open(root(), "own");
    ASSERT_TRUE(folder);
    ASSERT_TRUE(QFile::link(elsewhereFile(), root() + "/own/entry"));
    // A fixed temporary name planted as a link is never used.
    ASSERT_TRUE(QFile::link(elsewhereFile(), root() + "/own/.entry.tmp"));

    ASSERT_TRUE(folder->writeAtomically("entry", "ours"));
    // Needed beside the read below, which follows links: text written through the link would read
    // as "ours" too.
    EXPECT_FALSE(QFileInfo(root() + "/own/entry").isSymLink());
    EXPECT_EQ(read(root() + "/own/entry"), "ours");
    EXPECT_EQ(filePermissions(root() + "/own/entry"), 0600u);
    expectElsewhereUntouched();

    // The file stands at 0600 from the first write, so 0640 shows that the mode asked for wins
    // over that of the file replaced.
    ASSERT_TRUE(folder->writeAtomically("entry", "again", {.permissions = 0640, .durable = false}));
    EXPECT_EQ(read(root() + "/own/entry"), "again");
    EXPECT_EQ(filePermissions(root() + "/own/entry"), 0640u);

    // createNew must fail on a taken name and leave "again" in place; the same mode succeeds below
    // for "fresh", which is free.
    const auto kept = folder->writeAtomically("entry", "new", {.mode = FileSystem::WriteMode::createNew});
    ASSERT_FALSE(kept);
    EXPECT_TRUE(kept.error().alreadyExists());
    EXPECT_EQ(read(root() + "/own/entry"), "again");
    ASSERT_TRUE(folder->writeAtomically("fresh", "new", {.mode = FileSystem::WriteMode::createNew}));

    // A write that cannot take its name leaves nothing behind.
    ASSERT_TRUE(QDir().mkpath(root() + "/own/taken/x"));
    EXPECT_FALSE(folder->writeAtomically("taken", "text"));
    EXPECT_FALSE(folder->writeAtomically("../escape", "text"));
    EXPECT_FALSE(QFileInfo::exists(root() + "/escape"));
    auto names = folder->entryNames();
    ASSERT_TRUE(names);
    names->sort();
    // The full listing is what shows that no temporary file stayed behind. ".entry.tmp" is the
    // link planted above, still there because the write did not use that name. The names are
    // sorted first, so the order they come in does not matter.
    EXPECT_EQ(*names, (QStringList{".entry.tmp", "entry", "fresh", "taken"}));
}

TEST_F(PrivateFolderTest, FilesOpenedToAppendOrHeldAreCreatedPrivateAndNarrowed) {
    auto folder = PrivateFolder::open(root(), "own");
    ASSERT_TRUE(folder);
    auto log = folder->openToAppend("log");
    ASSERT_TRUE(log);
    EXPECT_EQ(filePermissions(root() + "/own/log"), 0600u);
    // Widened by hand, so that the next open meets an existing file with the wrong mode: private
    // permissions must be restored on each open, not just given at creation.
    ASSERT_TRUE(host_test::setFilePermissions(root() + "/own/log", 0644));
    ASSERT_TRUE(folder->openToAppend("log"));
    EXPECT_EQ(filePermissions(root() + "/own/log"), 0600u);
    ASSERT_TRUE(folder->holdPrivateFile("db"));
    EXPECT_EQ(filePermissions(root() + "/own/db"), 0600u);
    // A plain open of a FIFO for writing blocks until a reader comes, and none does here, so an
    // open that waited would hang the test instead of failing it.
    ASSERT_TRUE(::mkfifo(QFile::encodeName(root() + "/own/fifo").constData(), 0600) == 0);
    EXPECT_FALSE(folder->openToAppend("fifo")) << "a planted FIFO neither hangs nor takes the log";
}

}  // namespace
}  // namespace corvane
