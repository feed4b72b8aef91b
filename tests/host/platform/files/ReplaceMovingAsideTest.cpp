// The conditional replace on file systems without the exchanging rename, where the file at the
// target is moved aside and the target's name taken back with a call that fails when anything
// stands there again: ext4 through fuse2fs (libfuse's path-based API: no exchanging or
// non-replacing rename, and a kernel inode of its own for each name of a hard link) and FAT
// through fusefat (no hard links and no modes either). tmpfs, which has the exchange, runs the
// race too, as the measure of what readers meet where the name never goes missing.
//
// CORVANE_REPLACE_RACE_ROUNDS (replaces and saves per run, 300 by default), CORVANE_REPLACE_RACE_RUNS
// (runs per file system, 1 by default) and CORVANE_REPLACE_KILLS (kill -9 rounds per file system,
// 10 by default) make longer runs by hand.

#include "host/platform/files/FileSystem.h"
#include "tests/host/platform/files/LeaseWaits.h"
#include "tests/host/support/FilePermissions.h"
#include "tests/host/support/ScratchFileSystem.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace corvane {
namespace {

using host_test::anOpenWaitsForALeaseOn;
using host_test::filePermissions;
using host_test::ScratchFileSystem;
using host_test::TemporaryHome;
using Point = FileSystem::ReplaceInterleaving::Point;

int countFrom(const char* variable, int fallback) {
    const char* value = std::getenv(variable);
    return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

// A deck of these tests: the host's edits set the "phone" number, other programs' saves the
// "outside" one; filler between them, and a last line that only a whole text has.
std::string deckText(long phone, long outside) {
    std::string text = "phone " + std::to_string(phone) + "\n";
    for (int line = 0; line < 800; ++line) text += "  filler line " + std::to_string(line) + " of the deck\n";
    return text + "outside " + std::to_string(outside) + "\n# end\n";
}

bool isWhole(const std::string& text) { return text.ends_with("\n# end\n"); }

std::optional<long> numberAfter(const std::string& text, const std::string& key) {
    const std::size_t at = text.find(key + ' ');
    if (at == std::string::npos) return std::nullopt;
    return std::atol(text.c_str() + at + key.size() + 1);
}

// The file's bytes through a fresh open of its path; none when no file stands there.
std::optional<std::string> bytesAt(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return bytes;
}

void writeNew(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_TRUE(fd >= 0 && FileSystem::writeAll(fd, bytes)) << path << ": " << std::strerror(errno);
    if (fd >= 0) ::close(fd);
}

void renameNewFileOver(const std::string& path, const std::string& bytes) {
    writeNew(path + ".editor-save", bytes);
    EXPECT_EQ(::rename((path + ".editor-save").c_str(), path.c_str()), 0) << std::strerror(errno);
}

std::string pathOf(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool accepts(const FileSystem::ReplacedFile& replaced, std::string_view expected) { return replaced.holds(expected); }

// What a killed replace leaves, set right at the next start: for two targets in one folder, each
// with its own temporary path, what putBackMovedAside makes of the target, the file moved aside
// and the new text at the temporary path.
TEST(ReplaceMovingAside, TheNextStartTellsEachTargetFromWhatAKilledReplaceLeft) {
    const struct {
        const char* name;
        // absent: no file there
        std::optional<std::string> target;
        std::optional<std::string> aside;
        std::optional<std::string> temporary;
        bool wentBack;
        std::optional<std::string> targetAfter;
        bool asideAfter;
    } cases[] = {
        {"killed with the target moved aside", std::nullopt, "old", "new", true, "old", false},
        {"killed once the new text stood", "new", "old", "new", false, "new", false},
        {"killed while the new text was written into the target", "ne", "old", "new", true, "old", false},
        {"killed before a byte of it was written", "", "old", "new", true, "old", false},
        {"another program saved meanwhile", "theirs", "old", "new", false, "theirs", true},
        {"nothing moved aside", "old", std::nullopt, "new", false, "old", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryHome home;
        const auto place = [&](const QString& name, const std::optional<std::string>& bytes, const std::string& of) {
            if (bytes) writeNew(pathOf(home.filePath(name)), bytes->empty() ? "" : of + " " + *bytes);
        };
        for (const QString deck : {"a", "b"}) {
            const std::string of = deck.toStdString();
            place(deck + ".yaml", c.target, of);
            place(FileSystem::movedAsidePath(home.filePath("." + deck + ".yaml.tmp")).section('/', -1), c.aside, of);
            place("." + deck + ".yaml.tmp", c.temporary, of);
        }
        for (const QString deck : {"a", "b"}) {
            const std::string of = deck.toStdString();
            const QString target = home.filePath(deck + ".yaml");
            const QString temporary = home.filePath("." + deck + ".yaml.tmp");
            EXPECT_EQ(FileSystem::putBackMovedAside(target, temporary), c.wentBack) << of;
            const std::optional<std::string> expected =
                c.targetAfter ? std::optional(c.targetAfter->empty() ? "" : of + " " + *c.targetAfter) : std::nullopt;
            EXPECT_EQ(bytesAt(pathOf(target)), expected) << of;
            EXPECT_EQ(QFileInfo::exists(FileSystem::movedAsidePath(temporary)), c.asideAfter) << of;
        }
    }
}

// The file systems without the exchanging rename that the tests below run on.
class ReplaceMovingAsideOn : public ::testing::TestWithParam<ScratchFileSystem::Kind> {
protected:
    void SetUp() override {
        if (place.path().isEmpty()) GTEST_SKIP() << place.whyNot().toStdString();
        target = place.path() + "/deck.yaml";
        temporary = place.path() + "/.deck.yaml.tmp";
    }

    std::expected<FileSystem::FileStatus, FileError> replace(const std::string& expected, const std::string& text) {
        return FileSystem::writeAtomically(
            target, temporary, text, FileSystem::WriteMode::replaceExisting, std::nullopt,
            [&](const FileSystem::ReplacedFile& replaced) { return accepts(replaced, expected); });
    }

    // Whether the host can take leases on its files there (the user's own, or root).
    bool leasesWork() {
        renameNewFileOver(pathOf(target), "probe");
        return FileSystem::openForWritingElsewhere(target).has_value();
    }

    // The names in the folder other than those a FUSE server gives files removed while open.
    QStringList namesLeft() const {
        QStringList names = QDir(place.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeIf([](const QString& name) { return name.startsWith(".fuse_hidden"); });
        return names;
    }

    ScratchFileSystem place{GetParam()};
    QString target;
    QString temporary;
};

TEST_P(ReplaceMovingAsideOn, KeepsEverySaveThatLandsWhileItRuns) {
    const std::string deck = pathOf(target);
    const auto save = [&](std::string text) { return [&, text] { renameNewFileOver(deck, text); }; };
    const auto beginToWrite = [&] {
        // A writer whose open found the file before it was moved: its open waits for the lease.
        const int fd = ::open(pathOf(FileSystem::movedAsidePath(temporary)).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(errno, EWOULDBLOCK);
        if (fd >= 0) ::close(fd);
    };
    const struct {
        const char* name;
        Point at;
        std::function<void()> step;
        int refusal;
        std::string standing;
        bool needsLeases = false;
    } cases[] = {
        {"nothing lands", Point::beforeReplace, {}, 0, "new"},
        {"a save renamed over the target before it is moved", Point::beforeReplace, save("theirs"), ECANCELED,
         "theirs"},
        {"a save renamed into the freed name", Point::movedAside, save("theirs"), ECANCELED, "theirs"},
        {"a writer begins to open the file moved", Point::movedAside, beginToWrite, EBUSY, "old", true},
        {"a save after the new file took the name", Point::afterReplace, save("newer"), 0, "newer"},
    };
    const bool leases = leasesWork();
    for (const auto& c : cases) {
        if (c.needsLeases && !leases) continue;
        SCOPED_TRACE(c.name);
        renameNewFileOver(deck, "old");
        FileSystem::ReplaceInterleaving interleaving([&](Point point, const QString&) {
            if (point == c.at && c.step) c.step();
        });
        const auto written = replace("old", "new");
        EXPECT_EQ(written.has_value(), c.refusal == 0);
        if (!written) {
            EXPECT_EQ(written.error().code, c.refusal) << written.error().describe();
        }
        EXPECT_EQ(bytesAt(deck), c.standing);
        EXPECT_EQ(namesLeft(), QStringList{"deck.yaml"});
    }
}

// A writer whose open found the deck before the replace moved it, and waits for the replace's
// lease on it: the deck goes back as itself, so that what the writer then writes is what the
// deck's path reads, also where a reader looked in between.
TEST_P(ReplaceMovingAsideOn, AWriterWaitingForTheFileMovedSavesIntoTheDeck) {
    // fusefat reads a file renamed back as zeros now and then on a busy machine, whatever the
    // host does: there what a reader finds cannot tell.
    if (GetParam() == ScratchFileSystem::Kind::fat) GTEST_SKIP() << "fusefat's reads after a rename are not reliable";
    if (!leasesWork()) GTEST_SKIP() << "the host takes no leases on its files there";
    const std::string deck = pathOf(target);
    renameNewFileOver(deck, "old deck");
    std::atomic<bool> mayWrite{false};
    std::thread writer;
    FileSystem::ReplaceInterleaving interleaving([&](Point point, const QString&) {
        if (point != Point::movedAside) return;
        const QString aside = FileSystem::movedAsidePath(temporary);
        const FileSystem::FileStatus moved = *FileSystem::status(aside);
        writer = std::thread([&, at = pathOf(aside)] {
            const int fd = ::open(at.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0) << std::strerror(errno);
            while (!mayWrite) std::this_thread::yield();
            // The same size: only the bytes tell the save from the deck it replaced.
            EXPECT_EQ(::pwrite(fd, "her deck", 8, 0), 8);
            ::close(fd);
        });
        // Far below the time after which the kernel breaks a lease whatever its holder does.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!anOpenWaitsForALeaseOn(moved.device, moved.inode) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
    });
    const auto written = replace("old deck", "new deck");
    ASSERT_TRUE(writer.joinable());
    EXPECT_FALSE(written);
    if (!written) {
        EXPECT_EQ(written.error().code, EBUSY);
    }
    // Read before the writer writes: where the kernel keeps pages, it keeps these.
    EXPECT_EQ(bytesAt(deck), "old deck");
    mayWrite = true;
    writer.join();
    EXPECT_EQ(bytesAt(deck), "her deck");
    EXPECT_FALSE(FileSystem::statusIfHolding(target, "old deck"));
    EXPECT_FALSE(replace("old deck", "new deck"));
    EXPECT_EQ(bytesAt(deck), "her deck");
}

// A deck with another name, written through that name: fuse2fs serves each name as a file of its
// own, whose pages the kernel keeps from one open to the next; the host's reads still find what
// the deck holds.
TEST(ReplaceMovingAside, TheHostsReadsFindWhatAnotherNameOfTheDeckWrote) {
    ScratchFileSystem place(ScratchFileSystem::Kind::fuse2fs);
    if (place.path().isEmpty()) GTEST_SKIP() << place.whyNot().toStdString();
    const QString target = place.path() + "/deck.yaml";
    const std::string other = pathOf(place.path() + "/other-name.yaml");
    writeNew(pathOf(target), "old deck");
    ASSERT_EQ(::link(pathOf(target).c_str(), other.c_str()), 0);
    // Read through the deck's name first: the kernel keeps these pages.
    EXPECT_EQ(bytesAt(pathOf(target)), "old deck");
    const int fd = ::open(other.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, "her deck", 8, 0), 8);
    ::close(fd);

    EXPECT_FALSE(FileSystem::statusIfHolding(target, "old deck"));
    EXPECT_EQ(FileSystem::readTextAndStatus(target)->text, "her deck");
    const auto written = FileSystem::writeAtomically(
        target, place.path() + "/.deck.yaml.tmp", "new deck", FileSystem::WriteMode::replaceExisting, std::nullopt,
        [](const FileSystem::ReplacedFile& replaced) { return accepts(replaced, "old deck"); });
    EXPECT_FALSE(written);
}

// How a kill round of the test below ends the replacing process: stopped at a point of the
// replace and killed there; killed a moment after it moved a deck aside, while it takes the name
// back; or killed at a random moment.
struct KillRound {
    std::optional<Point> stopAt;
    bool soonAfterTheMove = false;
};
const KillRound killRounds[] = {
    {Point::beforeReplace}, {Point::movedAside}, {Point::afterReplace}, {std::nullopt, true}, {}};

std::string killedText(const std::string& deck, long number) {
    std::string text = deck + " " + std::to_string(number) + "\n";
    for (int line = 0; line < 2000; ++line) text += deck + " filler line " + std::to_string(line) + "\n";
    return text + "# end\n";
}

// A process replacing two decks in one folder, each with its own temporary path, killed (kill -9)
// at points of the replace and at random moments: at the next start each deck is itself again,
// whole, with the text it last placed or the one it was placing.
TEST_P(ReplaceMovingAsideOn, AKilledReplaceLeavesEachDeckItselfAtTheNextStart) {
    const int kills = countFrom("CORVANE_REPLACE_KILLS", 10);
    std::map<std::string, long> last{{"a", 0}, {"b", 0}};
    for (const auto& [deck, number] : last)
        writeNew(pathOf(place.path() + "/" + deck.c_str() + ".yaml"), killedText(deck, 0));
    std::mt19937 random(std::random_device{}());
    int foundMovedAside = 0;
    int foundPart = 0;
    for (int kill = 0; kill < kills; ++kill) {
        const auto& [stopAt, soonAfterTheMove] = killRounds[kill % std::size(killRounds)];
        SCOPED_TRACE("kill " + std::to_string(kill));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("CORVANE_TEST_DESKTOP");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("CORVANE_KILLED_FOLDER", place.path());
        environment.insert("CORVANE_KILLED_FIRST", QString::number(std::min(last["a"], last["b"]) + 1));
        if (stopAt) {
            environment.insert("CORVANE_KILLED_STOP", QString::number(static_cast<int>(*stopAt)));
            environment.insert("CORVANE_KILLED_STOP_AFTER", QString::number(1 + random() % 4));
        }
        if (soonAfterTheMove) environment.insert("CORVANE_KILLED_TELL_MOVES", "1");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=ReplaceMovingAside.ReplacesUntilKilled", "--gtest_also_run_disabled_tests"});
        ASSERT_TRUE(child.waitForStarted());
        QByteArray output;
        const QByteArray awaited = stopAt ? "stopped" : soonAfterTheMove ? "moved" : "placed";
        while (!output.contains(awaited)) {
            ASSERT_TRUE(child.waitForReadyRead(120000)) << "the replacing process stopped answering";
            output += child.readAll();
        }
        if (!stopAt) std::this_thread::sleep_for(std::chrono::microseconds(random() % (soonAfterTheMove ? 500 : 5000)));
        child.kill();
        ASSERT_TRUE(child.waitForFinished());
        output += child.readAll();
        for (const QByteArray& line : output.split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 3 && fields[0] == "placed") last[fields[1].toStdString()] = fields[2].toLong();
        }
        for (auto& [deck, number] : last) {
            const QString target = place.path() + "/" + deck.c_str() + ".yaml";
            const QString temporary = place.path() + "/." + deck.c_str() + ".yaml.tmp";
            if (QFileInfo::exists(FileSystem::movedAsidePath(temporary))) {
                ++foundMovedAside;
                const auto standing = bytesAt(pathOf(target));
                const auto written = bytesAt(pathOf(temporary));
                if (standing && written && *standing != *written && written->starts_with(*standing)) ++foundPart;
            }
            FileSystem::putBackMovedAside(target, temporary);
            const std::string found = bytesAt(pathOf(target)).value_or("(no file)");
            const long standing = std::atol(found.c_str() + deck.size() + 1);
            EXPECT_TRUE(found == killedText(deck, number) || found == killedText(deck, number + 1))
                << deck << " after the text of " << number << ": " << found.substr(0, 40);
            EXPECT_FALSE(QFileInfo::exists(FileSystem::movedAsidePath(temporary))) << deck;
            number = standing;
        }
    }
    std::printf("%d kills on %s: %d decks found moved aside, %d of them with part of their new text in place\n", kills,
                ScratchFileSystem::name(GetParam()), foundMovedAside, foundPart);
}

// The process that the test above kills: replaces the decks in turn until it is killed, telling
// each text placed (and each move aside, when asked), and stopping for good where it is asked to.
TEST(ReplaceMovingAside, ReplacesUntilKilled) {
    const char* folder = std::getenv("CORVANE_KILLED_FOLDER");
    // Only the test above runs it, in a child process.
    if (!folder) return;
    const char* stop = std::getenv("CORVANE_KILLED_STOP");
    const bool tellMoves = std::getenv("CORVANE_KILLED_TELL_MOVES");
    int stopsLeft = countFrom("CORVANE_KILLED_STOP_AFTER", 1);
    FileSystem::ReplaceInterleaving stopping([&](Point point, const QString&) {
        if (tellMoves && point == Point::movedAside) {
            std::printf("moved\n");
            std::fflush(stdout);
        }
        if (!stop || static_cast<int>(point) != std::atoi(stop) || --stopsLeft > 0) return;
        std::printf("stopped\n");
        std::fflush(stdout);
        for (;;) ::pause();
    });
    for (long number = countFrom("CORVANE_KILLED_FIRST", 1);; ++number) {
        for (const std::string deck : {"a", "b"}) {
            const QString target = QString(folder) + "/" + deck.c_str() + ".yaml";
            const auto base = FileSystem::readText(target);
            ASSERT_TRUE(base) << base.error().describe();
            const auto written = FileSystem::writeAtomically(
                target, QString(folder) + "/." + deck.c_str() + ".yaml.tmp", killedText(deck, number),
                FileSystem::WriteMode::replaceExisting, std::nullopt,
                [&](const FileSystem::ReplacedFile& replaced) { return accepts(replaced, *base); });
            ASSERT_TRUE(written) << written.error().describe();
            std::printf("placed %s %ld\n", deck.c_str(), number);
            std::fflush(stdout);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, ReplaceMovingAsideOn,
                         ::testing::Values(ScratchFileSystem::Kind::fuse2fs, ScratchFileSystem::Kind::fat),
                         [](const auto& info) { return std::string(ScratchFileSystem::name(info.param)); });

// A file system that cannot change modes (nor has hard links) takes the deck's new files, which
// keep the mode it gives; the host's private files are refused there, since they could not be
// made private.
TEST(ReplaceMovingAside, AFileSystemWithoutModesTakesTheDecksFilesButNoPrivateOne) {
    ScratchFileSystem place(ScratchFileSystem::Kind::fat);
    if (place.path().isEmpty()) GTEST_SKIP() << place.whyNot().toStdString();
    const QString target = place.path() + "/deck.yaml";
    const QString temporary = place.path() + "/.deck.yaml.tmp";
    ASSERT_TRUE(FileSystem::writeAtomically(target, temporary, "first", FileSystem::WriteMode::createNew));
    const unsigned mode = filePermissions(target);
    std::string standing = "first";
    for (const std::string text : {"second", "third"}) {
        const auto written = FileSystem::writeAtomically(
            target, temporary, text, FileSystem::WriteMode::replaceExisting, std::nullopt,
            [&](const FileSystem::ReplacedFile& replaced) { return accepts(replaced, standing); });
        ASSERT_TRUE(written) << written.error().describe();
        standing = text;
        EXPECT_EQ(bytesAt(pathOf(target)), text);
        EXPECT_EQ(filePermissions(target), mode);
    }
    EXPECT_EQ(QDir(place.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"deck.yaml"});

    const auto privateFile = FileSystem::createWritten(AT_FDCWD, QFile::encodeName(place.path() + "/own").constData(),
                                                       "secret", FileSystem::privateFileMode, false);
    EXPECT_FALSE(privateFile);
    EXPECT_FALSE(QFileInfo::exists(place.path() + "/own"));
}

// Runs cp, as a user copying a deck over the one in place does; true when it succeeded. cp opens
// a file that exists without creating one, so it fails when the name is missing at that moment.
bool copyWithCp(const std::string& from, const std::string& to) {
    static const std::string cp = QStandardPaths::findExecutable("cp").toStdString();
    std::vector<std::string> arguments{"cp", from, to};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, cp.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// How long another program tries again when the deck's name is missing: a moment, unless the
// machine is busy; only a fault makes it wait this long.
constexpr std::chrono::seconds nameMissingBound{30};

// The ways other programs save: an editor's new file renamed over the deck, a save in place
// (created if missing, as shells and most programs open it) in one write or in two with a pause
// between, and cp over it.
enum class SaveWay { renameOver, inPlace, inPlaceInTwoWrites, copyOver };

struct RaceTally {
    int placed = 0;
    int refusedAsChanged = 0;
    int refusedAsBeingSaved = 0;
    // Reads of the host's that met no file at the deck's path.
    int hostMissing = 0;
    int readerOpens = 0;
    int readerMissing = 0;
    // Saves that met no file at the deck's path and tried again. Even an open that creates what is
    // missing can fail so on a FUSE file system whose server finds files by their names: the file
    // it looked up was renamed or removed before it was opened.
    int saverMissing = 0;
    // Texts that were not whole when the saver read the deck, between its own saves.
    int saverPartial = 0;
    // Saves that the deck no longer held when the next save read it.
    int savesOverwritten = 0;
    // Saves in place whose file was no longer the deck's by the time they were written: their
    // open looked the name up before a replace took it and reached the file only after the
    // replace had checked it, unseen. No replace by rename can keep them: the moment lies
    // inside the other program's open call.
    int savesIntoReplacedFile = 0;
    // Texts the host refused that a reader or the saver read at the deck's path nonetheless.
    std::vector<long> refusedTextsSeen;
};

// Whether the file open at `fd` no longer stands at `path`: removed, or another file there.
bool noLongerAt(int fd, const std::string& path) {
    struct stat open {};
    struct stat standing {};
    return ::fstat(fd, &open) != 0 || open.st_nlink == 0 || ::stat(path.c_str(), &standing) != 0 ||
           standing.st_dev != open.st_dev || standing.st_ino != open.st_ino;
}

// The host replacing the deck at `folder`/deck.yaml `rounds` times, each time on the condition
// that the deck still holds what it read, while another program saves it `rounds` times and a
// reader opens it over and over.
RaceTally race(const QString& folder, int rounds, unsigned seed) {
    const std::string path = QFile::encodeName(folder + "/deck.yaml").toStdString();
    const QString target = folder + "/deck.yaml";
    const QString temporary = folder + "/.deck.yaml.tmp";
    writeNew(path, deckText(0, 0));

    RaceTally tally;
    std::mutex mutex;
    std::set<long> phoneNumbersSeen;
    std::atomic<bool> saving{true};
    bool lastSaveIntoReplacedFile = false;

    std::thread saver([&] {
        std::mt19937 random(seed);
        long lastSaved = 0;
        bool lastIntoReplacedFile = false;
        for (long number = 1; number <= rounds; ++number) {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
            std::optional<std::string> base = bytesAt(path);
            for (const auto bound = std::chrono::steady_clock::now() + nameMissingBound;
                 (!base || !isWhole(*base)) && std::chrono::steady_clock::now() < bound; base = bytesAt(path)) {
                ++(base ? tally.saverPartial : tally.saverMissing);
            }
            if (!base || !isWhole(*base)) {
                ADD_FAILURE() << "the saver read no whole deck:\n" << base.value_or("(none)").substr(0, 200);
                break;
            }
            if (numberAfter(*base, "outside") != lastSaved)
                ++(lastIntoReplacedFile ? tally.savesIntoReplacedFile : tally.savesOverwritten);
            lastIntoReplacedFile = false;
            {
                std::lock_guard lock(mutex);
                phoneNumbersSeen.insert(*numberAfter(*base, "phone"));
            }
            const std::string text = deckText(*numberAfter(*base, "phone"), number);
            switch (static_cast<SaveWay>(random() % 4)) {
                case SaveWay::renameOver: renameNewFileOver(path, text); break;
                case SaveWay::inPlace:
                case SaveWay::inPlaceInTwoWrites: {
                    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                    for (const auto bound = std::chrono::steady_clock::now() + nameMissingBound;
                         fd < 0 && errno == ENOENT && std::chrono::steady_clock::now() < bound;
                         fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {
                        ++tally.saverMissing;
                    }
                    EXPECT_GE(fd, 0) << std::strerror(errno);
                    const std::size_t half = text.size() / 2;
                    EXPECT_TRUE(FileSystem::writeAll(fd, std::string_view(text).substr(0, half)));
                    if (random() % 2) std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
                    EXPECT_TRUE(FileSystem::writeAll(fd, std::string_view(text).substr(half)));
                    lastIntoReplacedFile = noLongerAt(fd, path);
                    ::close(fd);
                    break;
                }
                case SaveWay::copyOver: {
                    const std::string source = QFile::encodeName(folder).toStdString() + "/copy-source";
                    writeNew(source, text);
                    bool copied = copyWithCp(source, path);
                    for (const auto bound = std::chrono::steady_clock::now() + nameMissingBound;
                         !copied && std::chrono::steady_clock::now() < bound; copied = copyWithCp(source, path)) {
                        ++tally.saverMissing;
                    }
                    EXPECT_TRUE(copied) << "cp failed for " << nameMissingBound.count() << " s";
                    break;
                }
            }
            lastSaved = number;
        }
        lastSaveIntoReplacedFile = lastIntoReplacedFile;
        saving = false;
    });

    std::thread reader([&] {
        long lastOutside = 0;
        while (saving) {
            ++tally.readerOpens;
            const std::optional<std::string> text = bytesAt(path);
            if (!text) ++tally.readerMissing;
            // A save in place shows its own parts while it writes them; the host's texts are whole.
            if (!text || !isWhole(*text)) continue;
            const long outside = numberAfter(*text, "outside").value_or(-1);
            EXPECT_GE(outside, lastOutside) << "a save went back";
            lastOutside = outside;
            std::lock_guard lock(mutex);
            phoneNumbersSeen.insert(*numberAfter(*text, "phone"));
        }
    });

    std::mt19937 random(seed + 1);
    std::vector<long> refused;
    for (long round = 1; round <= rounds || saving; ++round) {
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 1500));
        const auto read = FileSystem::readTextAndStatus(target);
        if (!read) {
            if (read.error().notFound()) ++tally.hostMissing;
            else EXPECT_EQ(read.error().code, EBUSY) << read.error().describe();
            continue;
        }
        if (!isWhole(read->text)) continue;
        const std::string& base = read->text;
        const auto written = FileSystem::writeAtomically(
            target, temporary, deckText(round, *numberAfter(base, "outside")), FileSystem::WriteMode::replaceExisting,
            std::nullopt, [&](const FileSystem::ReplacedFile& replaced) { return replaced.holds(base); });
        if (written) {
            ++tally.placed;
        } else {
            refused.push_back(round);
            EXPECT_TRUE(written.error().code == ECANCELED || written.error().code == EBUSY)
                << written.error().describe();
            ++(written.error().code == EBUSY ? tally.refusedAsBeingSaved : tally.refusedAsChanged);
        }
    }
    saver.join();
    reader.join();

    const std::optional<std::string> final = bytesAt(path);
    EXPECT_TRUE(final && isWhole(*final));
    if (final && numberAfter(*final, "outside") != rounds) {
        if (lastSaveIntoReplacedFile) ++tally.savesIntoReplacedFile;
        else ADD_FAILURE() << "the last save was overwritten";
    }
    for (const long number : refused) {
        if (phoneNumbersSeen.contains(number)) tally.refusedTextsSeen.push_back(number);
    }
    for (const QString& left : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        EXPECT_FALSE(left.startsWith(".deck.yaml.tmp")) << left.toStdString();
    }
    return tally;
}

// A file system the race runs on, and what other programs meet there whatever the host does: a
// FUSE server that finds files by their names fails the open of a file that is renamed or removed
// before the open reaches it, which every rename over the deck causes; and the replace takes the
// deck's name away for a moment where the file system has no exchange. (FAT through fusefat is
// left out: it loses what is written through a descriptor once another file is renamed over
// that file's name, shows parts of a file renamed over another, and fails a write of more than
// a few KB into a file it truncated, whatever the host does.) fuse2fs also serves a reader whose
// open file is replaced meanwhile the bytes of another file: the server finds an open file by
// its number, which ext4 gives again at once, here to the host's new file under its temporary
// name. So a reader can read a text that the host then refuses before it ever came near the
// deck's name.
struct RacePlace {
    ScratchFileSystem::Kind kind;
    bool nameMayBeMissing;
    bool mayServeAnotherFile;
};

class ReplaceRacingOtherPrograms : public ::testing::TestWithParam<RacePlace> {};

TEST_P(ReplaceRacingOtherPrograms, KeepsEverySaveAndShowsOnlyWholeTexts) {
    const RacePlace& where = GetParam();
    ScratchFileSystem place(where.kind);
    if (place.path().isEmpty()) GTEST_SKIP() << place.whyNot().toStdString();
    const int rounds = countFrom("CORVANE_REPLACE_RACE_ROUNDS", 300);
    const int runs = countFrom("CORVANE_REPLACE_RACE_RUNS", 1);
    for (int run = 1; run <= runs; ++run) {
        const unsigned seed = std::random_device{}();
        SCOPED_TRACE("run " + std::to_string(run) + ", seed " + std::to_string(seed));
        const QString folder = place.path() + "/run" + QString::number(run);
        ASSERT_TRUE(QDir().mkpath(folder));
        const RaceTally tally = race(folder, rounds, seed);
        EXPECT_EQ(tally.savesOverwritten, 0);
        EXPECT_EQ(tally.saverPartial, 0);
        if (!where.nameMayBeMissing) {
            EXPECT_EQ(tally.readerMissing + tally.saverMissing + tally.hostMissing, 0);
        }
        if (!where.mayServeAnotherFile) {
            EXPECT_EQ(tally.refusedTextsSeen, std::vector<long>{}) << "refused texts were read at the deck's path";
        }
        std::printf(
            "%s run %d: %d placed, %d refused as changed, %d as being saved; %d saves, %d overwritten, %d "
            "into a file replaced as they opened it; the name missing for %d of %d reader opens, %d saver "
            "reads or saves (tried again), %d host reads; %d saver reads not whole; %zu refused texts read\n",
            ScratchFileSystem::name(where.kind), run, tally.placed, tally.refusedAsChanged, tally.refusedAsBeingSaved,
            rounds, tally.savesOverwritten, tally.savesIntoReplacedFile, tally.readerMissing, tally.readerOpens,
            tally.saverMissing, tally.hostMissing, tally.saverPartial, tally.refusedTextsSeen.size());
    }
}

INSTANTIATE_TEST_SUITE_P(, ReplaceRacingOtherPrograms,
                         ::testing::Values(RacePlace{ScratchFileSystem::Kind::tmpfs, false, false},
                                           RacePlace{ScratchFileSystem::Kind::fuse2fs, true, true}),
                         [](const auto& info) { return std::string(ScratchFileSystem::name(info.param.kind)); });

}  // namespace
}  // namespace corvane
