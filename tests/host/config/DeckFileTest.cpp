// The deck file's owner: what becomes of each change it takes.

#include "host/config/DeckFile.h"

#include "host/platform/files/FileSystem.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <QtCore/QDir>
#include <QtCore/QFile>

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane {
namespace {

using DeckWhy = DeckFile::Refused::Why;

// Holds one deck file and the turn that changes it. A test asks `file` for further turns, which
// wait until `change` is reset.
class DeckFileTest : public ::testing::Test {
protected:
    // A deck file holding `text`, which is its baseline, and the turn of a change of it.
    DeckFile::Change& open(const std::string& text) {
        home.writeFile("deck/buttons.yaml", QByteArray::fromStdString(text));
        // Order matters: the file must exist on disk before it is opened, and the baseline can
        // only be set from within a turn. The returned reference points into `change`, so it is
        // dead once `change` is reset.
        file.emplace(path());
        change = host_test::run(file->change());
        change->restoreDocument(path(), DeckText(text));
        return *change;
    }
    QString path() const { return home.filePath("deck/buttons.yaml"); }
    std::string onDisk() const { return home.readFile("deck/buttons.yaml").toStdString(); }
    void saveElsewhere(const std::string& text) const {
        // Goes past the DeckFile, so its baseline stays at the old text and the file now differs
        // from it.
        home.writeFile("deck/buttons.yaml", QByteArray::fromStdString(text));
    }

    // The outside save taken in `deck`'s turn, the deck file open throughout.
    static DeckFile::Outcome takeOutsideSave(DeckFile::Change& deck, bool reloadAnyway, DeckFile::Load load) {
        // The outcome is optional; value() throws on an empty one, which fails the test.
        return host_test::run(deck.takeOutsideSave(reloadAnyway, std::move(load))).value();
    }

    // A load that records the texts it is given and answers with `answer`.
    DeckFile::Load recordingLoad(std::expected<void, DeckFile::LoadFailure> answer = {}) {
        return [this, answer](std::optional<FileSystem::ReadFile> read) {
            // A call without a read is recorded as nullopt, so the size of `loads` counts every
            // call of the load.
            loads.push_back(read ? std::optional(read->text) : std::nullopt);
            return answer;
        };
    }

    // Members are destroyed from the last to the first: the turn ends before its file closes, and
    // the folder goes after both.
    host_test::TemporaryHome home;
    std::optional<DeckFile> file;
    std::optional<DeckFile::Change> change;
    std::vector<std::optional<std::string>> loads;
};

TEST_F(DeckFileTest, AnOutsideSaveIsLoadedOnlyWhenTheFileHoldsAnotherText) {
    DeckFile::Change& deck = open("version: 1\n");
    // The host's own text: nothing to load, unless an error shows.
    EXPECT_TRUE(std::holds_alternative<DeckFile::Unchanged>(takeOutsideSave(deck, false, recordingLoad())));
    EXPECT_TRUE(loads.empty());
    // The text is still the baseline; reloadAnyway alone makes it load.
    EXPECT_TRUE(std::holds_alternative<DeckFile::Installed>(takeOutsideSave(deck, true, recordingLoad())));
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], "version: 1\n");

    // Another text is read once, and loaded as read.
    saveElsewhere("version: 1\n# saved\n");
    EXPECT_TRUE(std::holds_alternative<DeckFile::Installed>(takeOutsideSave(deck, false, recordingLoad())));
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[1], "version: 1\n# saved\n");

    // A file that is gone changes nothing.
    ASSERT_TRUE(QFile::remove(path()));
    EXPECT_TRUE(std::holds_alternative<DeckFile::Unchanged>(takeOutsideSave(deck, false, recordingLoad())));
    EXPECT_EQ(loads.size(), 2u);
}

TEST_F(DeckFileTest, AnOutsideSaveThatDoesNotLoadSaysWhy) {
    DeckFile::Change& deck = open("version: 1\n");
    saveElsewhere("version: [\n");
    const ConfigError parse = ConfigError::parseError("no deck");
    // The load's answer decides the outcome, not the text: a ConfigError comes back as Refused
    // with that error, a FileError as Failed.
    const auto refused = takeOutsideSave(deck, false, recordingLoad(std::unexpected(DeckFile::LoadFailure(parse))));
    ASSERT_TRUE(std::holds_alternative<DeckFile::Refused>(refused));
    EXPECT_EQ(std::get<DeckFile::Refused>(refused).why, DeckWhy::doesNotLoad);
    EXPECT_EQ(std::get<DeckFile::Refused>(refused).error, parse);

    const FileError unreadable{FileError::Operation::read, path(), EACCES};
    // The file was not touched since the refusal, yet the load is called again: a refused text
    // does not become the baseline.
    const auto failed = takeOutsideSave(deck, false, recordingLoad(std::unexpected(DeckFile::LoadFailure(unreadable))));
    ASSERT_TRUE(std::holds_alternative<DeckFile::Failed>(failed));
    EXPECT_EQ(std::get<DeckFile::Failed>(failed).error.code, EACCES);
}

TEST_F(DeckFileTest, AnOutsideSaveStillBeingWrittenIsNotRead) {
    DeckFile::Change& deck = open("version: 1\n");
    // Asked while no writer has the file open, so an empty answer means that this file system
    // can't tell.
    if (!FileSystem::openForWritingElsewhere(path())) GTEST_SKIP() << "this file system takes no read leases";
    QFile writer(path());
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // flush() moves the half text out of QFile's buffer into the file. The writer stays open to
    // the end of the test, which is what the deck file has to notice.
    ASSERT_TRUE(writer.write("version: 1\n# half") > 0 && writer.flush());
    // reloadAnyway is set to show that even a forced reload waits for the writer to finish.
    const auto outcome = takeOutsideSave(deck, true, recordingLoad());
    ASSERT_TRUE(std::holds_alternative<DeckFile::Refused>(outcome));
    EXPECT_EQ(std::get<DeckFile::Refused>(outcome).why, DeckWhy::beingSavedElsewhere);
    EXPECT_TRUE(loads.empty());
}

TEST_F(DeckFileTest, APhoneEditReplacesOnlyTheTextItStartedFrom) {
    const DeckText before(std::string("version: 1\n"));
    DeckFile::Change& deck = open(before.str());
    const DeckText edited(std::string("version: 1\n# edit 1\n"));
    // write() gets the text the edit started from and the write already started by startWrite().
    // The new text is put in place only if the file still holds the first.
    const auto written = host_test::run(deck.write(before, deck.startWrite(edited)));
    ASSERT_TRUE(written && std::holds_alternative<DeckFile::Installed>(*written));
    EXPECT_TRUE(std::get<DeckFile::Installed>(*written).status.has_value());
    EXPECT_TRUE(host_test::run(deck.untilDurable()));
    EXPECT_EQ(onDisk(), edited.str());
    // The written text is now the baseline, so a later look at the file doesn't take it for an
    // outside save.
    EXPECT_TRUE(deck.isBaseline(edited.str()));

    // Saved elsewhere since the edit read the file: that save is kept.
    saveElsewhere("version: 1\n# theirs\n");
    // The edit starts from `edited`, but the disk holds "# theirs", so the two no longer match.
    const auto refused = host_test::run(deck.write(edited, deck.startWrite(DeckText(std::string("version: 1\n#2\n")))));
    ASSERT_TRUE(refused && std::holds_alternative<DeckFile::Refused>(*refused));
    EXPECT_EQ(std::get<DeckFile::Refused>(*refused).why, DeckWhy::savedElsewhere);
    EXPECT_EQ(onDisk(), "version: 1\n# theirs\n");
    // Hidden files are listed as well: neither the finished nor the refused write may leave a
    // temporary file beside the deck.
    EXPECT_EQ(QDir(home.filePath("deck")).entryList(QDir::Files | QDir::Hidden), QStringList{"buttons.yaml"});
}

TEST_F(DeckFileTest, ChangesTakeTheirTurnsOneAtATimeInTheOrderAsked) {
    DeckText text(std::string("version: 1\n"));
    open(text.str());
    std::vector<std::string> steps;
    // A phone's edit: holds its turn until its write is lasting.
    const auto edit = [&](std::string next) -> QCoro::Task<bool> {
        // A QCoro task runs at once up to its first wait, so the turn is asked for during the call
        // of edit(). Captures are reached through the lambda object, which must therefore outlive
        // the task.
        auto turn = file->change();
        std::optional<DeckFile::Change> mine = co_await std::move(turn);
        steps.push_back("edit " + next + " begins");
        // Swapped only once the turn has come, so each edit starts from the text its forerunner
        // left: edit "2" expects "1" on disk, not "version: 1\n".
        auto before = std::exchange(text, DeckText(std::move(next)));
        auto writing = mine->write(before, mine->startWrite(text));
        auto outcome = co_await std::move(writing);
        // `mine` keeps the turn until the coroutine ends, so nobody else can begin before the
        // write is lasting.
        const bool lasting = co_await mine->untilDurable();
        steps.push_back("edit " + text.str() + " ends");
        co_return outcome&& std::holds_alternative<DeckFile::Installed>(*outcome) && lasting;
    };
    // The watcher's look at the file.
    const auto look = [&]() -> QCoro::Task<bool> {
        auto turn = file->change();
        std::optional<DeckFile::Change> mine = co_await std::move(turn);
        // Edit "1" is on disk and is the baseline by now, so this load must not be called.
        auto taking = mine->takeOutsideSave(false, recordingLoad());
        const std::optional<DeckFile::Outcome> outcome = co_await std::move(taking);
        steps.push_back("look");
        co_return outcome&& std::holds_alternative<DeckFile::Unchanged>(*outcome);
    };

    // The test's own change holds the turn: the others wait, in the order they asked.
    std::optional<bool> first;
    std::optional<bool> looked;
    std::optional<bool> second;
    // keepResult doesn't wait: it fills the optional when the task is done, so all three requests
    // are queued before any gets its turn.
    host_test::keepResult(edit("1"), first);
    host_test::keepResult(look(), looked);
    host_test::keepResult(edit("2"), second);
    // Runs the event loop for a while, so a task that wrongly went ahead would have left a step.
    host_test::processEventsFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(file->isChanging());
    // Ending the test's own turn sets the queue going.
    change.reset();

    // The second edit is the last in the queue, so once it is done the others are too.
    ASSERT_TRUE(host_test::waitUntil([&] { return second.has_value(); }));
    EXPECT_EQ(first, true);
    EXPECT_EQ(looked, true);
    EXPECT_EQ(second, true);
    EXPECT_EQ(steps,
              (std::vector<std::string>{"edit 1 begins", "edit 1 ends", "look", "edit 2 begins", "edit 2 ends"}));
    EXPECT_TRUE(loads.empty()) << "the host's own writes are no outside saves";
    EXPECT_EQ(onDisk(), "2");
    EXPECT_FALSE(file->isChanging());
}

TEST_F(DeckFileTest, ChangesStillWaitingWhenTheFileClosesDoNothing) {
    open("version: 1\n");
    // The outer optional is filled when the task ends; the inner one stays empty if no turn was
    // given.
    std::optional<std::optional<DeckFile::Change>> waiting;
    host_test::keepResult(file->change(), waiting);
    // No events run between these two resets, so the file closes before the waiting request can go
    // on. It must still finish, with an empty turn, rather than hang.
    change.reset();
    file.reset();
    ASSERT_TRUE(host_test::waitUntil([&] { return waiting.has_value(); }));
    EXPECT_FALSE(waiting->has_value());
}

TEST_F(DeckFileTest, APhoneEditThatCannotBeWrittenFailsWithTheFileError) {
    // The deck's folder is a file: nothing can be written beside the deck.
    home.writeFile("folder", "not a folder");
    DeckFile deck(home.filePath("folder/buttons.yaml"));
    std::optional<DeckFile::Change> turn = host_test::run(deck.change());
    const DeckText before(std::string("version: 1\n"));
    // startWrite() doesn't report the failure itself; it arrives in the outcome of write().
    const auto outcome = host_test::run(turn->write(before, turn->startWrite(DeckText(std::string("version: 2\n")))));
    ASSERT_TRUE(outcome && std::holds_alternative<DeckFile::Failed>(*outcome));
    EXPECT_NE(std::get<DeckFile::Failed>(*outcome).error.code, 0);
    // With no write under way, there is nothing to wait for, and the failed edit doesn't count
    // against this result.
    EXPECT_TRUE(host_test::run(turn->untilDurable()));
}

}  // namespace
}  // namespace corvane
