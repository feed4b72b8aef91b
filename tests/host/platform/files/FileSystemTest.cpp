/*
 * Checks on real files how text is written, replaced and read, above all while another program
 * saves the same file. A write puts the new text in a temporary file and then moves it to the
 * target, so the tests look at contents, permission bits, inodes, error codes and leftover files.
 * Races are staged, not left to timing: a ReplaceInterleaving runs the other program's step right
 * before or right after the new file takes the target's place. Tests that rely on file leases
 * first probe for them and skip where there are none. Each test has a temporary home of its own.
 */
#include "host/platform/files/FileSystem.h"
#include "tests/host/platform/files/LeaseWaits.h"
#include "tests/host/support/FilePermissions.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvane {
namespace {

using host_test::anOpenWaitsForALeaseOn;
using host_test::filePermissions;
using host_test::setFilePermissions;
using host_test::TemporaryHome;

// Saves `text` at the path as an editor does: a new file renamed over the old one.
void saveAsAnEditorDoes(const QString& path, const QByteArray& text) {
    // The new text is written beside the target, so the rename stays within one file system and
    // swaps the file in a single step. The target gets another inode, unlike with a write in
    // place.
    QFile file(path + ".editor");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    // Closed before the rename, so the whole text is in the file and no writer still holds it when
    // it appears at the target.
    file.close();
    ASSERT_EQ(::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()), 0);
}

TEST(FileSystemTest, NewFilesAndFoldersArePrivateAndGivenBitsNarrowAFileItReplaces) {
    TemporaryHome home;
    ASSERT_TRUE(FileSystem::createDirectories(home.filePath("a/b")));
    // The folder made on the way must be as private as the last one.
    EXPECT_EQ(filePermissions(home.filePath("a")), 0700u);
    EXPECT_EQ(filePermissions(home.filePath("a/b")), 0700u);

    // Neither target exists yet, so this also shows that replaceExisting creates a missing file,
    // with the same private bits.
    for (const auto mode : {FileSystem::WriteMode::createNew, FileSystem::WriteMode::replaceExisting}) {
        const QString target = home.filePath(mode == FileSystem::WriteMode::createNew ? "a/new" : "a/replaced");
        ASSERT_TRUE(FileSystem::writeAtomically(target, home.filePath("a/.tmp"), "text", mode));
        EXPECT_EQ(filePermissions(target), 0600u);
    }

    home.writeFile("a/wide", "old");
    ASSERT_TRUE(setFilePermissions(home.filePath("a/wide"), 0644));
    // The mode given here wins over the bits of the file replaced: 0644 becomes 0600.
    ASSERT_TRUE(FileSystem::writeAtomically(home.filePath("a/wide"), home.filePath("a/.tmp"), "new",
                                            FileSystem::WriteMode::replaceExisting, FileSystem::privateFileMode));
    EXPECT_EQ(filePermissions(home.filePath("a/wide")), 0600u);
}

TEST(FileSystemTest, PrivateFoldersNarrowWhatLiesBelowTheirBaseAndNoLink) {
    TemporaryHome home;
    ASSERT_TRUE(QDir(home.path()).mkpath("base/old/linked-to"));
    for (const char* folder : {"base", "base/old", "base/old/linked-to"}) {
        ASSERT_TRUE(setFilePermissions(home.filePath(folder), 0755));
    }
    ASSERT_TRUE(QFile::link(home.filePath("base/old/linked-to"), home.filePath("base/old/link")));

    // The base is left at 0755 while "old", which already existed below it, is narrowed to 0700
    // along with the new folder.
    ASSERT_TRUE(FileSystem::createPrivateDirectories(home.filePath("base/old/new"), home.filePath("base")));
    EXPECT_EQ(filePermissions(home.filePath("base")), 0755u);
    EXPECT_EQ(filePermissions(home.filePath("base/old")), 0700u);
    EXPECT_EQ(filePermissions(home.filePath("base/old/new")), 0700u);

    // The last part of this path is a link. The folder it points to keeps 0755, so the narrowing
    // does not follow links.
    ASSERT_TRUE(FileSystem::createPrivateDirectories(home.filePath("base/old/link"), home.filePath("base")));
    EXPECT_EQ(filePermissions(home.filePath("base/old/linked-to")), 0755u);
}

TEST(FileSystemTest, ReplacingKeepsThePermissionBitsAndLeavesNoTemporaryFile) {
    TemporaryHome home;
    const QString target = home.filePath("deck.yaml");
    home.writeFile("deck.yaml", "old");
    ASSERT_TRUE(setFilePermissions(target, 0600));

    // No mode is given, so the new file is expected to carry the bits of the one it replaces.
    ASSERT_TRUE(
        FileSystem::writeAtomically(target, home.filePath(".deck.tmp"), "new", FileSystem::WriteMode::replaceExisting));
    EXPECT_EQ(home.readFile("deck.yaml"), "new");
    EXPECT_EQ(filePermissions(target), 0600u);
    EXPECT_FALSE(QFileInfo::exists(home.filePath(".deck.tmp")));
}

TEST(FileSystemTest, APreparedFileTakesTheTargetsPlaceOnlyWhenPlacedAndLeavesNothingWhenDropped) {
    TemporaryHome home;
    const QString target = home.filePath("deck.yaml");
    const QString temporary = home.filePath(".deck.tmp");
    home.writeFile("deck.yaml", "old");
    {
        // The inner block ends the life of the prepared file. Dropping it unplaced removes the
        // temporary file, which exists as long as the object does, and leaves the target alone.
        auto dropped = FileSystem::prepareFile(target, temporary, "dropped", FileSystem::WriteMode::replaceExisting);
        ASSERT_TRUE(dropped);
        EXPECT_TRUE(QFileInfo::exists(temporary));
    }
    EXPECT_EQ(home.readFile("deck.yaml"), "old");
    EXPECT_FALSE(QFileInfo::exists(temporary));

    // The same temporary path can be used again, since the dropped file has cleared it.
    auto placed = FileSystem::prepareFile(target, temporary, "new", FileSystem::WriteMode::replaceExisting);
    ASSERT_TRUE(placed);
    EXPECT_EQ(home.readFile("deck.yaml"), "old");
    // Placing uses up the prepared file, hence the move. The check is handed the file being
    // replaced and accepts it only if it still holds the text expected there.
    const auto status = FileSystem::placeFile(std::move(*placed), [](const FileSystem::ReplacedFile& replaced) {
        return replaced.bytes() == std::optional<std::string>("old");
    });
    ASSERT_TRUE(status);
    EXPECT_EQ(home.readFile("deck.yaml"), "new");
    // The status returned is that of the new file: "new" has three bytes.
    EXPECT_EQ(status->size, 3);
    EXPECT_FALSE(QFileInfo::exists(temporary));
}

TEST(FileSystemTest, CreatingNewNeverReplacesAndRemovesItsTemporaryFile) {
    TemporaryHome home;
    home.writeFile("deck.yaml", "theirs");
    // The target is taken, so the write has to fail with an error that says so, keep the other
    // text, and still clear away its own temporary file.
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
    // createNew is about the target, which is free; what stands at the temporary path does not
    // stop the write. Opening the link for writing would have put the text into "victim".
    ASSERT_TRUE(FileSystem::writeAtomically(home.filePath("deck.yaml"), home.filePath(".deck.tmp"), "text",
                                            FileSystem::WriteMode::createNew));
    EXPECT_EQ(home.readFile("victim"), "untouched");
    EXPECT_EQ(home.readFile("deck.yaml"), "text");
}

// A conditional replace, with another program's saves landing at its two open points.
struct Interleaving {
    // Shown by SCOPED_TRACE, so that a failure tells which case it belongs to.
    const char* name;
    // What lands right before the new file takes the target's place, and right after.
    std::function<void(const QString& target)> before;
    std::function<void(const QString& target)> after;
    // Whether the write reports success; where it is false, the error expected is ECANCELED.
    bool replaced;
    // The target's text afterwards; absent: no file stands there.
    std::optional<QByteArray> target;
};

TEST(FileSystemTest, AConditionalReplaceKeepsEverySaveThatLandsWhileItRuns) {
    // The text is copied into the returned function, which runs later, from inside the write.
    const auto save = [](QByteArray text) {
        return [text](const QString& target) { saveAsAnEditorDoes(target, text); };
    };
    const auto remove = [](const QString& target) { ASSERT_TRUE(QFile::remove(target)); };
    // An empty function means that nothing happens at that point. In the fourth case the write
    // finds "theirs" and backs out, but "newer" has landed meanwhile: putting "theirs" back over
    // it would lose the latest save. In the last case the check had already passed, so the write
    // succeeds and the later save simply stands on top.
    const std::vector<Interleaving> cases{
        {"nothing lands", {}, {}, true, "new"},
        {"a save before the replace", save("theirs"), {}, false, "theirs"},
        {"the file removed before the replace", remove, {}, false, std::nullopt},
        {"a save before and a newer one after", save("theirs"), save("newer"), false, "newer"},
        {"a save after the replace only", {}, save("newer"), true, "newer"},
    };
    for (const Interleaving& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryHome home;
        const QString target = home.filePath("deck.yaml");
        home.writeFile("deck.yaml", "old");
        // It is not handed to writeAtomically but takes effect while it exists, so it has to be
        // made before the write and ends with this case.
        FileSystem::ReplaceInterleaving interleaving(
            [&](FileSystem::ReplaceInterleaving::Point point, const QString& at) {
                EXPECT_EQ(at, target);
                const auto& step = point == FileSystem::ReplaceInterleaving::Point::beforeReplace ? c.before : c.after;
                if (step) step(at);
            });

        // The check accepts only "old", so any save or removal that lands before the replace makes
        // it refuse.
        const auto written = FileSystem::writeAtomically(
            target, home.filePath(".deck.tmp"), "new", FileSystem::WriteMode::replaceExisting, std::nullopt,
            [](const FileSystem::ReplacedFile& replaced) { return replaced.bytes() == "old"; });

        EXPECT_EQ(written.has_value(), c.replaced);
        if (!written) {
            EXPECT_EQ(written.error().code, ECANCELED);
        }
        EXPECT_EQ(QFileInfo::exists(target), c.target.has_value());
        if (c.target) {
            EXPECT_EQ(home.readFile("deck.yaml"), *c.target);
        }
        // Hidden files are counted too, so a leftover .deck.tmp would make the number too high.
        // One file is expected where the target stands, none where it was removed.
        EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).size(), c.target ? 1 : 0)
            << QDir(home.path()).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString();
    }
}

TEST(FileSystemTest, ReadingRefusesTextThatIsNotUTF8) {
    TemporaryHome home;
    // In Latin-1 the byte 0xE9 is a whole letter; in UTF-8 it opens a sequence of three bytes, and
    // here the text ends after it.
    home.writeFile("latin1.yaml", "caf\xe9");
    const auto text = FileSystem::readText(home.filePath("latin1.yaml"));
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().code, EILSEQ);
    EXPECT_NE(text.error().describe().find("not UTF-8"), std::string::npos);

    // A missing file must be told apart from an unreadable text.
    const auto missing = FileSystem::readText(home.filePath("missing.yaml"));
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().notFound());
}

TEST(FileSystemTest, AFileIsFoundHoldingATextOnlyWhenItHoldsExactlyThoseBytes) {
    TemporaryHome home;
    // Larger than the pieces it is compared in, with the difference in the last piece.
    std::string text(200 * 1024, 'x');
    // 200 * 1024 + 4 makes 204804 bytes.
    text += "end\n";
    const QString path = home.filePath("deck.yaml");
    saveAsAnEditorDoes(path, QByteArray::fromStdString(text));

    const auto held = FileSystem::statusIfHolding(path, text);
    ASSERT_TRUE(held);
    // Reading the file the ordinary way gives the status to compare with: both must describe the
    // same file at the same time of change.
    const auto read = FileSystem::readTextAndStatus(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(held->inode, read->status.inode);
    EXPECT_EQ(held->size, static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(held->modified, read->status.modified);

    std::string other = text;
    // The second byte from the end is the "d" of "end", so the text differs in one byte and keeps
    // its size.
    other[other.size() - 2] = 'D';
    // One text of the same size, one a byte shorter, one longer that begins with the whole file,
    // and an empty one: neither an equal size nor an equal beginning is enough.
    for (const std::string& another : {other, text.substr(1), text + "more", std::string()}) {
        EXPECT_FALSE(FileSystem::statusIfHolding(path, another)) << another.size();
    }
    // An empty text must not match where there is nothing to read: a missing file and a folder
    // both give no status.
    EXPECT_FALSE(FileSystem::statusIfHolding(home.filePath("missing.yaml"), ""));
    EXPECT_FALSE(FileSystem::statusIfHolding(home.filePath("."), ""));
}

// Whether this process can take read leases on the files of `home` (the tests' files are the
// user's own, but some file systems take no leases).
bool leasesWork(TemporaryHome& home) {
    home.writeFile("probe", "probe");
    // The answer has no value where it cannot be found out, which here stands for a file system
    // without leases. Whether the file is open does not matter, only that there is an answer.
    return FileSystem::openForWritingElsewhere(home.filePath("probe")).has_value();
}

// Opens the file for writing without waiting: an open that meets a read lease starts its break
// and fails with EWOULDBLOCK, as the open of a program that begins a save would wait.
void beginToOpenForWriting(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    // Reached only when the open unexpectedly succeeds; left open, the descriptor would count as a
    // writer in the checks that follow.
    if (fd >= 0) ::close(fd);
}

TEST(FileSystemTest, AConditionalReplaceLeavesAFileThatAnotherWriterHoldsOrOpensAsItWas) {
    TemporaryHome home;
    if (!leasesWork(home)) GTEST_SKIP() << "this file system takes no read leases";
    const QString target = home.filePath("deck.yaml");
    // The text is accepted in both cases, so a refusal has to come from the other writer and not
    // from the contents.
    const auto accept = [](const FileSystem::ReplacedFile& replaced) { return replaced.bytes() == "old"; };
    const struct {
        const char* name;
        std::function<void(const QString& at)> before;
        std::function<void(const QString& at)> after;
    } cases[] = {
        {"a writer begins to open it right before the replace", beginToOpenForWriting, {}},
        // What the exchange swapped out stands at the temporary path.
        {"a writer begins to open it right after the replace",
         {},
         [&](const QString&) { beginToOpenForWriting(home.filePath(".deck.tmp")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written afresh, so each case starts from the same text and from a file that no earlier
        // open has touched.
        home.writeFile("deck.yaml", "old");
        FileSystem::ReplaceInterleaving interleaving(
            [&](FileSystem::ReplaceInterleaving::Point point, const QString& at) {
                const auto& step = point == FileSystem::ReplaceInterleaving::Point::beforeReplace ? c.before : c.after;
                if (step) step(at);
            });
        const auto written = FileSystem::writeAtomically(target, home.filePath(".deck.tmp"), "new",
                                                         FileSystem::WriteMode::replaceExisting, std::nullopt, accept);
        ASSERT_FALSE(written);
        // EBUSY tells a file in another writer's hands from one whose text was refused, which
        // gives ECANCELED.
        EXPECT_EQ(written.error().code, EBUSY);
        // In the second case the new file had already taken the target's place, so finding "old"
        // here shows that the exchange was undone.
        EXPECT_EQ(home.readFile("deck.yaml"), "old");
        EXPECT_FALSE(QFileInfo::exists(home.filePath(".deck.tmp")));
    }

    // A save in two writes: the file is neither read nor replaced until its writer closes it.
    home.writeFile("deck.yaml", "old");
    // Opening with Truncate empties the file at once, so until the writer closes it a reader could
    // see an empty or half-written text.
    QFile writer(target);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(writer.write("half"), 4);
    // Brings "half" into the file while it stays open; without the flush it could still sit in the
    // buffer.
    ASSERT_TRUE(writer.flush());
    EXPECT_EQ(FileSystem::openForWritingElsewhere(target), std::optional<bool>(true));
    const auto read = FileSystem::readTextAndStatus(target);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, EBUSY);
    // This check accepts whatever it is given, so the open writer alone is the reason for the
    // refusal.
    const auto written =
        FileSystem::writeAtomically(target, home.filePath(".deck.tmp"), "new", FileSystem::WriteMode::replaceExisting,
                                    std::nullopt, [](const FileSystem::ReplacedFile&) { return true; });
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, EBUSY);
    ASSERT_EQ(writer.write(" and the rest"), 13);
    writer.close();
    // With the writer gone the file can be read again, and both of its writes are there: the
    // refused replace in between has lost nothing.
    EXPECT_EQ(FileSystem::openForWritingElsewhere(target), std::optional<bool>(false));
    EXPECT_EQ(FileSystem::readTextAndStatus(target)->text, "half and the rest");
}

TEST(FileSystemTest, AReaderThatOpensTheTargetAsTheNewFileTakesItsPlaceReadsOnlyATextThatStands) {
    TemporaryHome home;
    if (!leasesWork(home)) GTEST_SKIP() << "this file system takes no leases";
    const QString target = home.filePath("deck.yaml");
    // A refusal of 0 means that the write succeeds. The last field is both what the reader must
    // get and what must stand at the target in the end.
    const struct {
        const char* name;
        std::function<void(const QString& at)> before;
        std::function<void()> after;
        int refusal;
        QByteArray read;
    } cases[] = {
        {"nothing lands", {}, {}, 0, "new"},
        {"a save renamed over the target right before the replace",
         [](const QString& at) { saveAsAnEditorDoes(at, "theirs"); },
         {},
         ECANCELED,
         "theirs"},
        // What the exchange swapped out stands at the temporary path.
        {"a writer begins to open the file checked right after the replace",
         {},
         [&] { beginToOpenForWriting(home.filePath(".deck.tmp")); },
         EBUSY,
         "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        home.writeFile("deck.yaml", "old");
        // Atomic because the reader sets it while the writing thread watches it. The text read is
        // a plain variable, so it may be looked at only after the join.
        std::atomic<bool> readerDone{false};
        QByteArray read;
        // Declared outside the hook because the reader's open waits until the write lets go, which
        // is after the hook has returned.
        std::thread reader;
        FileSystem::ReplaceInterleaving interleaving(
            [&](FileSystem::ReplaceInterleaving::Point point, const QString& at) {
                if (point == FileSystem::ReplaceInterleaving::Point::beforeReplace) {
                    if (c.before) c.before(at);
                    return;
                }
                if (c.after) c.after();
                // The new file stands at the target now; the host's own reads do not wait for it.
                const auto hostRead = FileSystem::readTextAndStatus(at);
                // This runs on the thread that is doing the write. An open that waited here would
                // hold up the very step that ends the wait, so the read has to fail at once with
                // EBUSY.
                EXPECT_FALSE(hostRead.has_value());
                if (!hostRead) {
                    EXPECT_EQ(hostRead.error().code, EBUSY);
                }
                // The device and inode identify the new file, so the wait below looks for an open
                // that is held up on exactly this one.
                const FileSystem::FileStatus placed = *FileSystem::status(at);
                // The path is copied because the reference belongs to the hook's call, which the
                // thread outlives.
                reader = std::thread([&, at] {
                    QFile file(at);
                    if (file.open(QIODevice::ReadOnly)) read = file.readAll();
                    readerDone = true;
                });
                // Far below the time after which the kernel breaks a lease whatever its holder does.
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                // Leaves as soon as the reader is seen waiting, has finished, or the time is up.
                // Going on only then makes sure that the open met the new file while it was still
                // held back.
                while (!readerDone && !anOpenWaitsForALeaseOn(placed.device, placed.inode) &&
                       std::chrono::steady_clock::now() < giveUp) {
                    std::this_thread::yield();
                }
                EXPECT_FALSE(readerDone.load()) << "the reader's open did not wait";
            });

        const auto written = FileSystem::writeAtomically(
            target, home.filePath(".deck.tmp"), "new", FileSystem::WriteMode::replaceExisting, std::nullopt,
            [](const FileSystem::ReplacedFile& replaced) { return replaced.bytes() == "old"; });
        // Even a refused write gets as far as the point after the replace, so a reader was started
        // in each case. Had the hook not run, join would throw on an empty thread.
        ASSERT_TRUE(reader.joinable());
        reader.join();

        EXPECT_EQ(written.has_value(), c.refusal == 0);
        if (!written) {
            EXPECT_EQ(written.error().code, c.refusal);
        }
        // The reader began its open when the new file stood at the target, yet after a refusal it
        // must get the text that stays, "theirs" or "old", and not the one taken back.
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(home.readFile("deck.yaml"), c.read);
        // Nothing holds the file open for writing once the write is over, whichever way it ended.
        EXPECT_EQ(FileSystem::openForWritingElsewhere(target), std::optional<bool>(false));
        EXPECT_FALSE(QFileInfo::exists(home.filePath(".deck.tmp")));
    }
}

TEST(FileSystemTest, NoFileThatEverStoodAtTheTargetIsWrittenAgain) {
    TemporaryHome home;
    const QString target = home.filePath("deck.yaml");
    const QString temporary = home.filePath(".deck.tmp");
    // 9002 bytes, with the digit that changes in the last place before the newline.
    std::string text = std::string(9000, 's') + "0\n";
    home.writeFile("deck.yaml", QByteArray::fromStdString(text));
    // Readers that opened each former text: each keeps reading that whole text.
    std::vector<std::pair<std::unique_ptr<QFile>, std::string>> readers;
    // Starts with the first file, so the inode of the original text is not to come back either.
    std::vector<ino_t> inodes{FileSystem::status(target)->inode};
    for (int edit = 1; edit <= 20; ++edit) {
        // Opened before the edit, so it holds on to the file that this edit replaces.
        auto reader = std::make_unique<QFile>(target);
        ASSERT_TRUE(reader->open(QIODevice::ReadOnly));
        readers.emplace_back(std::move(reader), text);
        // Same size, a byte apart: the cheapest change to write in place, were anything written in place.
        std::string next = text;
        // Edit 1 writes "1", edit 9 "9" and edit 10 "0" again, so each text differs from the one
        // just before it.
        next[next.size() - 2] = static_cast<char>('0' + edit % 10);
        auto prepared = FileSystem::prepareFile(target, temporary, next, FileSystem::WriteMode::replaceExisting);
        ASSERT_TRUE(prepared);
        // The check compares with the text before this edit, which is why `text` is moved on only
        // after the file is placed.
        ASSERT_TRUE(FileSystem::placeFile(
            std::move(*prepared), [&](const FileSystem::ReplacedFile& replaced) { return replaced.bytes() == text; }));
        text = next;
        const ino_t inode = FileSystem::status(target)->inode;
        // The inode of a removed file may be given to a new one; the readers' files are held open,
        // so theirs cannot.
        EXPECT_EQ(std::ranges::count(inodes, inode), 0) << edit;
        inodes.push_back(inode);
    }
    EXPECT_EQ(home.readFile("deck.yaml").toStdString(), text);
    for (auto& [reader, former] : readers) {
        // Back to the start, to read the former file in full after the last edit. Had a later edit
        // been written into it, another digit would show here.
        reader->seek(0);
        EXPECT_EQ(reader->readAll().toStdString(), former);
    }
    // The one temporary path served twenty edits, and the last one has left nothing there.
    EXPECT_FALSE(QFileInfo::exists(temporary));
}

}  // namespace
}  // namespace corvane
