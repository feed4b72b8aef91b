#include "host/platform/files/FileSystem.h"
#include "tests/host/support/FilePermissions.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace corvane {
namespace {

using host_test::filePermissions;
using host_test::setFilePermissions;
using host_test::TemporaryHome;

// Saves `text` at the path as an editor does: a new file renamed over the old one.
void saveAsAnEditorDoes(const QString& path, const QByteArray& text) {
    QFile file(path + ".editor");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    file.close();
    ASSERT_EQ(::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()), 0);
}

TEST(FileSystemTest, NewFilesAndFoldersArePrivateAndGivenBitsNarrowAFileItReplaces) {
    TemporaryHome home;
    ASSERT_TRUE(FileSystem::createDirectories(home.filePath("a/b")));
    EXPECT_EQ(filePermissions(home.filePath("a")), 0700u);
    EXPECT_EQ(filePermissions(home.filePath("a/b")), 0700u);

    for (const auto mode : {FileSystem::WriteMode::createNew, FileSystem::WriteMode::replaceExisting}) {
        const QString target = home.filePath(mode == FileSystem::WriteMode::createNew ? "a/new" : "a/replaced");
        ASSERT_TRUE(FileSystem::writeAtomically(target, home.filePath("a/.tmp"), "text", mode));
        EXPECT_EQ(filePermissions(target), 0600u);
    }

    home.writeFile("a/wide", "old");
    ASSERT_TRUE(setFilePermissions(home.filePath("a/wide"), 0644));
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

    ASSERT_TRUE(FileSystem::createPrivateDirectories(home.filePath("base/old/new"), home.filePath("base")));
    EXPECT_EQ(filePermissions(home.filePath("base")), 0755u);
    EXPECT_EQ(filePermissions(home.filePath("base/old")), 0700u);
    EXPECT_EQ(filePermissions(home.filePath("base/old/new")), 0700u);

    ASSERT_TRUE(FileSystem::createPrivateDirectories(home.filePath("base/old/link"), home.filePath("base")));
    EXPECT_EQ(filePermissions(home.filePath("base/old/linked-to")), 0755u);
}

TEST(FileSystemTest, ReplacingKeepsThePermissionBitsAndLeavesNoTemporaryFile) {
    TemporaryHome home;
    const QString target = home.filePath("deck.yaml");
    home.writeFile("deck.yaml", "old");
    ASSERT_TRUE(setFilePermissions(target, 0600));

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
        auto dropped = FileSystem::prepareFile(target, temporary, "dropped", FileSystem::WriteMode::replaceExisting);
        ASSERT_TRUE(dropped);
        EXPECT_TRUE(QFileInfo::exists(temporary));
    }
    EXPECT_EQ(home.readFile("deck.yaml"), "old");
    EXPECT_FALSE(QFileInfo::exists(temporary));

    auto placed = FileSystem::prepareFile(target, temporary, "new", FileSystem::WriteMode::replaceExisting);
    ASSERT_TRUE(placed);
    EXPECT_EQ(home.readFile("deck.yaml"), "old");
    const auto status = FileSystem::placeFile(std::move(*placed), [](const FileSystem::ReplacedFile& replaced) {
        return replaced.bytes() == std::optional<std::string>("old");
    });
    ASSERT_TRUE(status);
    EXPECT_EQ(home.readFile("deck.yaml"), "new");
    EXPECT_EQ(status->size, 3);
    EXPECT_FALSE(QFileInfo::exists(temporary));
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

// A conditional replace, with another program's saves landing at its two open points.
struct Interleaving {
    const char* name;
    // What lands right before the new file takes the target's place, and right after.
    std::function<void(const QString& target)> before;
    std::function<void(const QString& target)> after;
    bool replaced;
    // The target's text afterwards; absent: no file stands there.
    std::optional<QByteArray> target;
};

TEST(FileSystemTest, AConditionalReplaceKeepsEverySaveThatLandsWhileItRuns) {
    const auto save = [](QByteArray text) {
        return [text](const QString& target) { saveAsAnEditorDoes(target, text); };
    };
    const auto overwrite = [](QByteArray text) {
        return [text](const QString& target) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size());
        };
    };
    const auto remove = [](const QString& target) { ASSERT_TRUE(QFile::remove(target)); };
    const std::vector<Interleaving> cases{
        {"nothing lands", {}, {}, true, "new"},
        {"a save before the replace", save("theirs"), {}, false, "theirs"},
        {"a save in place before the replace", overwrite("theirs"), {}, false, "theirs"},
        {"the file removed before the replace", remove, {}, false, std::nullopt},
        {"a save before and a newer one after", save("theirs"), save("newer"), false, "newer"},
        {"a save after the replace only", {}, save("newer"), true, "newer"},
    };
    for (const Interleaving& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryHome home;
        const QString target = home.filePath("deck.yaml");
        home.writeFile("deck.yaml", "old");
        FileSystem::ReplaceInterleaving interleaving(
            [&](FileSystem::ReplaceInterleaving::Point point, const QString& at) {
                EXPECT_EQ(at, target);
                const auto& step = point == FileSystem::ReplaceInterleaving::Point::beforeReplace ? c.before : c.after;
                if (step) step(at);
            });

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
        EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).size(), c.target ? 1 : 0)
            << QDir(home.path()).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString();
    }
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

TEST(FileSystemTest, AFileIsFoundHoldingATextOnlyWhenItHoldsExactlyThoseBytes) {
    TemporaryHome home;
    // Larger than the pieces it is compared in, with the difference in the last piece.
    std::string text(200 * 1024, 'x');
    text += "end\n";
    const QString path = home.filePath("deck.yaml");
    saveAsAnEditorDoes(path, QByteArray::fromStdString(text));

    const auto held = FileSystem::statusIfHolding(path, text);
    ASSERT_TRUE(held);
    const auto read = FileSystem::readTextAndStatus(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(held->inode, read->status.inode);
    EXPECT_EQ(held->size, static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(held->modified, read->status.modified);

    std::string other = text;
    other[other.size() - 2] = 'D';
    for (const std::string& another : {other, text.substr(1), text + "more", std::string()}) {
        EXPECT_FALSE(FileSystem::statusIfHolding(path, another)) << another.size();
    }
    EXPECT_FALSE(FileSystem::statusIfHolding(home.filePath("missing.yaml"), ""));
    EXPECT_FALSE(FileSystem::statusIfHolding(home.filePath("."), ""));
}

// Writes `text` over the deck, which holds `before`, through the spare when there is one, and
// keeps the file replaced as the next spare.
void writeKeepingSpare(const QString& deck, const QString& temporary, const std::string& text,
                       const std::string& before, std::optional<FileSystem::SpareFile>& spare,
                       const std::string& spareBytes) {
    constexpr auto mode = FileSystem::WriteMode::replaceExisting;
    auto prepared = spare ? FileSystem::prepareFile(deck, temporary, text, mode, std::move(*spare), spareBytes)
                          : FileSystem::prepareFile(deck, temporary, text, mode);
    spare.reset();
    ASSERT_TRUE(prepared);
    const auto placed = FileSystem::placeFile(
        std::move(*prepared), [&](const FileSystem::ReplacedFile& replaced) { return replaced.bytes() == before; },
        FileSystem::FolderSync::beforeReturn, &spare);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->size, static_cast<std::int64_t>(text.size()));
}

// `text` with two bytes changed: one in its first block, one more than a block before its end.
std::string changedWithin(std::string text) {
    text[100] = 'w';
    text[text.size() - 4500] = 'w';
    return text;
}

TEST(FileSystemTest, TheFileAReplaceKeptTakesTheNextTextWhereItDiffersOnlyWhileUntouched) {
    TemporaryHome home;
    const QString deck = home.filePath("deck.yaml");
    const QString temporary = home.filePath(".deck.tmp");
    // Larger than the blocks the texts are compared in, each change after the first block.
    const std::string start(9000, 's');
    home.writeFile("deck.yaml", QByteArray::fromStdString(start + "one\n"));
    const struct {
        const char* name;
        std::string text;
        // What happens before the text is written.
        std::function<void()> meddle;
        // Whether the spare itself takes the deck's place, rather than a new file.
        bool reused;
    } steps[] = {
        {"first write: a new file", start + "two\n", nullptr, false},
        {"same size", start + "six\n", nullptr, true},
        {"same size, changed only within the spare's text", changedWithin(start + "two\n"), nullptr, true},
        {"longer", start + "six\nseven\n", nullptr, true},
        {"shorter", start.substr(0, 5000), nullptr, true},
        {"the same text", start.substr(0, 5000), nullptr, true},
        {"the spare written to", start + "eight\n", [&] { home.writeFile(".deck.tmp", "theirs"); }, false},
        {"a file put in the spare's place", start + "nine\n", [&] { saveAsAnEditorDoes(temporary, "another"); }, false},
        {"the deck's permission bits changed", start + "ten\n", [&] { setFilePermissions(deck, 0640); }, true},
    };
    std::optional<FileSystem::SpareFile> spare;
    std::string before = start + "one\n";
    std::string spareBytes;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Held open, the spare's inode cannot go to a new file.
        QFile held(temporary);
        const std::optional<FileSystem::FileStatus> spareStatus = FileSystem::status(temporary);
        ASSERT_EQ(held.open(QIODevice::ReadOnly), spareStatus.has_value());
        if (step.meddle) step.meddle();
        writeKeepingSpare(deck, temporary, step.text, before, spare, spareBytes);
        EXPECT_EQ(home.readFile("deck.yaml").toStdString(), step.text);
        EXPECT_EQ(spareStatus && FileSystem::status(deck)->inode == spareStatus->inode, step.reused);
        EXPECT_TRUE(spare.has_value());
        EXPECT_EQ(home.readFile(".deck.tmp").toStdString(), before);
        spareBytes = std::exchange(before, step.text);
    }
    EXPECT_EQ(filePermissions(deck), 0640u);

    // A spare linked elsewhere is left as it is: the other name keeps the text it held.
    const QByteArray linked = QFile::encodeName(home.filePath("linked"));
    ASSERT_EQ(::link(QFile::encodeName(temporary).constData(), linked.constData()), 0);
    writeKeepingSpare(deck, temporary, start + "eleven\n", before, spare, spareBytes);
    EXPECT_EQ(home.readFile("deck.yaml").toStdString(), start + "eleven\n");
    EXPECT_EQ(home.readFile("linked").toStdString(), spareBytes);

    // Dropped, the spare is removed.
    spare.reset();
    EXPECT_FALSE(QFileInfo::exists(temporary));
}

}  // namespace
}  // namespace corvane
