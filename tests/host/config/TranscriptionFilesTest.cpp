/*
 * Checks the Markdown files that TranscriptionFiles keeps below a config folder: transcripts saved
 * under a button's name, their history and removal, and dictations archived by month. The tests
 * call it on a temporary folder and inspect the resulting files, or place files there by hand to
 * see how they are read. A simulated clock together with a fixed locale and time zone makes the
 * file names and dates independent of the machine. Listing the whole folder after rejected calls
 * shows that nothing was written anywhere.
 */
#include "host/config/TranscriptionFiles.h"
#include "tests/host/support/FilePermissions.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace corvane {
namespace {

using namespace std::chrono;
using host_test::filePermissions;
using host_test::setFilePermissions;

// Transcription files in a temporary config folder, dated in en_US in Berlin's time zone.
class TranscriptionFilesTest : public ::testing::Test {
protected:
    // The marker text makes a file that cannot be opened differ from an empty one in a failed
    // comparison.
    QByteArray read(const QString& relative) const {
        QFile file(folder.filePath(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    // QFile does not create folders, so the parent path is made first. The file is flushed and
    // closed when it goes out of scope, before the test reads it.
    void put(const QString& relative, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(folder.filePath(relative)).path());
        QFile file(folder.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Every file below the config folder.
    QStringList files() const {
        QStringList found;
        QDirIterator it(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) found.push_back(QDir(folder.path()).relativeFilePath(it.next()));
        // The iterator promises no order, so the list is sorted for comparison. Hidden files are
        // included above so that a leftover temporary file would show up too.
        found.sort();
        return found;
    }

    // The folder is declared first because the object under test takes its path; it is removed
    // with its content when the fixture ends.
    QTemporaryDir folder;
    SimulatedClock clock;
    TranscriptionFiles transcriptions{folder.path(), clock, LocalDates("en_US", "Europe/Berlin")};
};

TEST_F(TranscriptionFilesTest, ASavedTranscriptIsItsDateFrontMatterAndTheTextAsReceived) {
    ASSERT_TRUE(transcriptions.save("Line one\nLine two  ", "b1", "20260105-150405"));
    // The time 150405 becomes 3:04 PM, with a narrow no-break space (U+202F) before PM. The text
    // keeps its trailing spaces and gets no final newline.
    EXPECT_EQ(read("transcriptions/b1/20260105-150405.md"),
              "---\ndate: \"January 5, 2026 at 3:04\u202fPM\"\n---\nLine one\nLine two  ");
    // Saving under the same timestamp replaces the file: the listing below still holds just one.
    ASSERT_TRUE(transcriptions.save("Replaced", "b1", "20260105-150405"));
    // Only a timestamp of that form names a file and dates its front matter.
    for (const std::string bad : {"note", "20260105-150405\nextra: x", "20260105_150405", "2026-01-05T15:04:05"})
        EXPECT_FALSE(transcriptions.save("Undated", "b1", bad)) << bad;
    EXPECT_EQ(files(), (QStringList{"transcriptions/b1/20260105-150405.md"}));
}

TEST_F(TranscriptionFilesTest, AHistoryListsTheMarkdownFilesNewestFirst) {
    // A date in the front matter wins over the one in the file name, and the blank space around
    // the text is trimmed.
    put("transcriptions/b1/20260104-090000.md", "---\ndate: \"yesterday\"\n---\n\n  Earlier note\n");
    put("transcriptions/b1/20260105-090000.md", "Later note without front matter");
    put("transcriptions/b1/notes.txt", "ignored");
    // The extension is matched by case, so .MD is not a transcript.
    put("transcriptions/b1/20260106-090000.MD", "ignored too");
    put("transcriptions/b1/hello.md", "---\ntitle: x\n---\nHi");
    // Without a closing line this is not front matter, and the whole content counts as text.
    put("transcriptions/b1/open.md", "---\ndate: never closed\ntext");
    const auto history = transcriptions.readHistory("b1");
    EXPECT_TRUE(history.folderExists);
    // Entries are sorted by name, descending, which is newest first for timestamps; names starting
    // with a letter come before the digits. Without a date in the front matter, a timestamp name
    // such as 20260105-090000 is turned into a date, and any other name is shown as it is.
    EXPECT_EQ(history.entries,
              (std::vector<TranscriptionEntry>{
                  {"open", "open", "---\ndate: never closed\ntext"},
                  {"hello", "hello", "Hi"},
                  {"20260105-090000", "January 5, 2026 at 9:00\u202fAM", "Later note without front matter"},
                  {"20260104-090000", "yesterday", "Earlier note"},
              }));
    EXPECT_FALSE(transcriptions.readHistory("b2").folderExists);
}

TEST_F(TranscriptionFilesTest, AnUnreadableFileEndsTheHistoryWithWhatWasRead) {
    put("transcriptions/b1/2.md", "second");
    // A folder with a Markdown name can be listed but not read as a file. Names are read in
    // descending order, so 2.md succeeds, 1.md fails and 0.md is not reached.
    ASSERT_TRUE(QDir(folder.path()).mkpath("transcriptions/b1/1.md"));
    put("transcriptions/b1/0.md", "never reached");
    host_test::LogCapture log;
    const auto history = transcriptions.readHistory("b1");
    ASSERT_EQ(history.entries.size(), 1u);
    EXPECT_EQ(history.entries[0].text, "second");
    EXPECT_TRUE(log.contains("Failed to read transcriptions for 'b1': Could not read "));
}

TEST_F(TranscriptionFilesTest, DeletingRemovesTheFileOrSaysItIsNotThere) {
    ASSERT_TRUE(transcriptions.save("text", "b1", "20260105-150405"));
    ASSERT_TRUE(transcriptions.remove("b1", "20260105-150405"));
    EXPECT_TRUE(files().isEmpty());
    const auto missing = transcriptions.remove("b1", "20260105-150405");
    ASSERT_FALSE(missing);
    // A missing file is reported as a ConfigError naming the file, unlike a malformed name, which
    // gives a FileError.
    EXPECT_EQ(std::get<ConfigError>(missing.error()),
              ConfigError::parseError("Transcription file not found: 20260105-150405.md"));
}

TEST_F(TranscriptionFilesTest, NamesThatAreNotOnePlainComponentNeverReachTheFileSystem) {
    // The two files lie where bad folder names would lead: ".." joined to transcriptions reaches
    // the outer one, while "." or an empty name reaches the inner one.
    put("victim.md", "keep");
    put("transcriptions/victim.md", "keep");
    // The length is given because a string built from the literal alone would end at the zero byte
    // and become plain "a".
    const std::string nul("a\0b", 3);
    for (const std::string& bad :
         {std::string(), std::string("."), std::string(".."), std::string("../x"), std::string("a/b"), nul}) {
        EXPECT_FALSE(transcriptions.save("text", bad, "20260105-150405")) << bad;
        EXPECT_FALSE(transcriptions.save("text", "b1", bad)) << bad;
        const auto removed = transcriptions.remove(bad, "victim");
        ASSERT_FALSE(removed) << bad;
        // EINVAL shows that the name itself was refused; a failed lookup on disk would carry a
        // different error.
        EXPECT_EQ(std::get<FileError>(removed.error()).code, EINVAL);
        EXPECT_FALSE(transcriptions.remove("..", bad));
        EXPECT_TRUE(transcriptions.readHistory(bad).entries.empty());
    }
    EXPECT_FALSE(transcriptions.remove("..", "victim"));
    // Both files are still there, and none of the refused saves created a file.
    EXPECT_EQ(files(), (QStringList{"transcriptions/victim.md", "victim.md"}));
}

TEST_F(TranscriptionFilesTest, DictationsGoIntoMonthFoldersAndASecondOneInTheSameSecondKeepsBoth) {
    // 23:59:59 on 31 January in Berlin, then a second later 1 February.
    clock.setWallNow(sys_days{year{2026} / 1 / 31} + hours{22} + minutes{59} + seconds{59});
    // Berlin is one hour ahead of UTC in January, so 22:59:59 UTC gives 235959 in the name and
    // 2026-01 as the folder.
    ASSERT_EQ(transcriptions.archiveDictation("first", false), folder.filePath("dictate/2026-01/20260131-235959.md"));
    // The clock has not moved, so the name is already taken and the second text gets the suffix -2
    // instead of replacing the first.
    ASSERT_EQ(transcriptions.archiveDictation("second", false),
              folder.filePath("dictate/2026-01/20260131-235959-2.md"));
    // One second later it is midnight in Berlin, which changes the day, the month folder and the
    // name, although it is still 31 January in UTC.
    clock.advance(seconds{1});
    ASSERT_TRUE(transcriptions.archiveDictation("spoken", true));
    // The flag passed to archiveDictation picks the top folder: false gives dictate, true gives
    // speakdown. The -2 file is listed first because a hyphen sorts before a dot.
    EXPECT_EQ(files(), (QStringList{"dictate/2026-01/20260131-235959-2.md", "dictate/2026-01/20260131-235959.md",
                                    "speakdown/2026-02/20260201-000000.md"}));
    EXPECT_EQ(read("dictate/2026-01/20260131-235959.md"), "first");
    EXPECT_EQ(read("dictate/2026-01/20260131-235959-2.md"), "second");
    EXPECT_EQ(read("speakdown/2026-02/20260201-000000.md"), "spoken");
}

TEST_F(TranscriptionFilesTest, FilesAndFoldersArePrivateAndWideOnesAreNarrowedWhenWritten) {
    // What an earlier version left readable by everyone.
    put("transcriptions/b1/20260105-150405.md", "old");
    // The wide permissions are set explicitly so that the starting point does not depend on the
    // umask of the test run.
    ASSERT_TRUE(setFilePermissions(folder.filePath("transcriptions/b1/20260105-150405.md"), 0644));
    for (const char* path : {"transcriptions", "transcriptions/b1"}) {
        ASSERT_TRUE(setFilePermissions(folder.filePath(path), 0755));
    }

    // This save goes through an existing file and two existing folders, all of which must be
    // narrowed. The next one creates a new folder and file under the same parent.
    ASSERT_TRUE(transcriptions.save("Replaced", "b1", "20260105-150405"));
    ASSERT_TRUE(transcriptions.save("New", "b2", "20260105-150406"));
    const auto archived = transcriptions.archiveDictation("dictated", false);
    ASSERT_TRUE(archived);

    for (const QString& file : {folder.filePath("transcriptions/b1/20260105-150405.md"),
                                folder.filePath("transcriptions/b2/20260105-150406.md"), *archived}) {
        EXPECT_EQ(filePermissions(file), 0600u) << file.toStdString();
    }
    for (const QString& path : {QStringLiteral("transcriptions"), QStringLiteral("transcriptions/b1"),
                                QStringLiteral("transcriptions/b2"), QStringLiteral("dictate")}) {
        EXPECT_EQ(filePermissions(folder.filePath(path)), 0700u) << path.toStdString();
    }
    // The month folder is taken from the returned path, since its name follows the simulated
    // clock.
    EXPECT_EQ(filePermissions(QFileInfo(*archived).path()), 0700u);
}

}  // namespace
}  // namespace corvane
