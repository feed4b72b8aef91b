// The deck file's owner: what becomes of each change it takes.

#include "host/config/DeckFile.h"

#include "host/platform/files/FileSystem.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <QtCore/QFile>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane {
namespace {

using DeckWhy = DeckFile::Refused::Why;

class DeckFileTest : public ::testing::Test {
protected:
    // A deck file holding `text`, which is its baseline.
    DeckFile& open(const std::string& text) {
        home.writeFile("deck/buttons.yaml", QByteArray::fromStdString(text));
        file.emplace(path());
        file->store().recordLoaded(text);
        return *file;
    }
    QString path() const { return home.filePath("deck/buttons.yaml"); }
    std::string onDisk() const { return home.readFile("deck/buttons.yaml").toStdString(); }
    void saveElsewhere(const std::string& text) const {
        home.writeFile("deck/buttons.yaml", QByteArray::fromStdString(text));
    }

    // A load that records the texts it is given and answers with `answer`.
    DeckFile::Load recordingLoad(std::expected<void, DeckFile::LoadFailure> answer = {}) {
        return [this, answer](std::optional<FileSystem::ReadFile> read) {
            loads.push_back(read ? std::optional(read->text) : std::nullopt);
            return answer;
        };
    }

    host_test::TemporaryHome home;
    std::optional<DeckFile> file;
    std::vector<std::optional<std::string>> loads;
};

TEST_F(DeckFileTest, AnOutsideSaveIsLoadedOnlyWhenTheFileHoldsAnotherText) {
    DeckFile& deck = open("version: 1\n");
    // The host's own text: nothing to load, unless an error shows.
    EXPECT_TRUE(std::holds_alternative<DeckFile::Unchanged>(deck.takeOutsideSave(false, recordingLoad())));
    EXPECT_TRUE(loads.empty());
    EXPECT_TRUE(std::holds_alternative<DeckFile::Installed>(deck.takeOutsideSave(true, recordingLoad())));
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], "version: 1\n");

    // Another text is read once, and loaded as read.
    saveElsewhere("version: 1\n# saved\n");
    EXPECT_TRUE(std::holds_alternative<DeckFile::Installed>(deck.takeOutsideSave(false, recordingLoad())));
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[1], "version: 1\n# saved\n");

    // A file that is gone changes nothing.
    ASSERT_TRUE(QFile::remove(path()));
    EXPECT_TRUE(std::holds_alternative<DeckFile::Unchanged>(deck.takeOutsideSave(false, recordingLoad())));
    EXPECT_EQ(loads.size(), 2u);
}

TEST_F(DeckFileTest, AnOutsideSaveThatDoesNotLoadSaysWhy) {
    DeckFile& deck = open("version: 1\n");
    saveElsewhere("version: [\n");
    const ConfigError parse = ConfigError::parseError("no deck");
    const auto refused = deck.takeOutsideSave(false, recordingLoad(std::unexpected(DeckFile::LoadFailure(parse))));
    ASSERT_TRUE(std::holds_alternative<DeckFile::Refused>(refused));
    EXPECT_EQ(std::get<DeckFile::Refused>(refused).why, DeckWhy::doesNotLoad);
    EXPECT_EQ(std::get<DeckFile::Refused>(refused).error, parse);

    const FileError unreadable{FileError::Operation::read, path(), EACCES};
    const auto failed = deck.takeOutsideSave(false, recordingLoad(std::unexpected(DeckFile::LoadFailure(unreadable))));
    ASSERT_TRUE(std::holds_alternative<DeckFile::Failed>(failed));
    EXPECT_EQ(std::get<DeckFile::Failed>(failed).error.code, EACCES);
}

TEST_F(DeckFileTest, AnOutsideSaveStillBeingWrittenIsNotRead) {
    DeckFile& deck = open("version: 1\n");
    if (!FileSystem::openForWritingElsewhere(path())) GTEST_SKIP() << "this file system takes no read leases";
    QFile writer(path());
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(writer.write("version: 1\n# half") > 0 && writer.flush());
    const auto outcome = deck.takeOutsideSave(true, recordingLoad());
    ASSERT_TRUE(std::holds_alternative<DeckFile::Refused>(outcome));
    EXPECT_EQ(std::get<DeckFile::Refused>(outcome).why, DeckWhy::beingSavedElsewhere);
    EXPECT_TRUE(loads.empty());
}

TEST_F(DeckFileTest, APhoneEditReplacesOnlyTheTextItStartedFrom) {
    const auto before = std::make_shared<const std::string>("version: 1\n");
    DeckFile& deck = open(*before);
    auto edited = std::make_shared<const std::string>("version: 1\n# edit 1\n");
    const auto written = deck.write(before, deck.startWrite(edited)).wait();
    ASSERT_TRUE(std::holds_alternative<DeckFile::Installed>(written));
    EXPECT_TRUE(std::get<DeckFile::Installed>(written).status.has_value());
    EXPECT_TRUE(host_test::run(deck.untilDurable()));
    EXPECT_EQ(onDisk(), *edited);
    EXPECT_TRUE(deck.store().isBaseline(*edited));

    // Saved elsewhere since the edit read the file: that save is kept.
    saveElsewhere("version: 1\n# theirs\n");
    const auto refused =
        deck.write(edited, deck.startWrite(std::make_shared<const std::string>("version: 1\n#2\n"))).wait();
    ASSERT_TRUE(std::holds_alternative<DeckFile::Refused>(refused));
    EXPECT_EQ(std::get<DeckFile::Refused>(refused).why, DeckWhy::savedElsewhere);
    EXPECT_EQ(onDisk(), "version: 1\n# theirs\n");
}

TEST_F(DeckFileTest, AnAwaitedWriteGoesOnOnTheEventLoopOrFirstForWhateverNeedsTheFile) {
    auto text = std::make_shared<const std::string>("version: 1\n");
    DeckFile& deck = open(*text);
    std::vector<std::string> steps;
    // An edit of the text last written, which awaits its write and notes when it goes on.
    const auto edit = [&](std::string next) -> QCoro::Task<bool> {
        auto before = std::exchange(text, std::make_shared<const std::string>(std::move(next)));
        auto outcome = co_await deck.write(before, deck.startWrite(text));
        steps.push_back("edit " + *text);
        co_return std::holds_alternative<DeckFile::Installed>(outcome);
    };
    const auto durable = [&]() -> QCoro::Task<bool> {
        const bool lasting = co_await deck.untilDurable();
        steps.push_back("durable");
        co_return lasting;
    };

    // Nothing else waits: the event loop hands the edit its outcome.
    std::optional<bool> first;
    host_test::keepResult(edit("version: 1\n# 1\n"), first);
    ASSERT_TRUE(host_test::waitUntil([&] { return first.has_value(); }));
    EXPECT_TRUE(*first);
    EXPECT_FALSE(deck.isWriting());

    // The watcher's look at the file comes before the event loop turns: the edit goes on first,
    // and the file holds what it wrote.
    std::optional<bool> second;
    host_test::keepResult(edit("version: 1\n# 2\n"), second);
    const auto outsideSave = deck.takeOutsideSave(false, recordingLoad());
    EXPECT_EQ(steps.back(), "edit version: 1\n# 2\n");
    EXPECT_EQ(second, true);
    EXPECT_TRUE(std::holds_alternative<DeckFile::Unchanged>(outsideSave));
    EXPECT_TRUE(loads.empty());

    // Whoever waits for the last write to be lasting waits for the write under way too.
    std::optional<bool> third;
    std::optional<bool> lasting;
    host_test::keepResult(edit("version: 1\n# 3\n"), third);
    host_test::keepResult(durable(), lasting);
    ASSERT_TRUE(host_test::waitUntil([&] { return lasting.has_value(); }));
    EXPECT_TRUE(*lasting);
    EXPECT_EQ(third, true);
    EXPECT_EQ(steps, (std::vector<std::string>{"edit version: 1\n# 1\n", "edit version: 1\n# 2\n",
                                               "edit version: 1\n# 3\n", "durable"}));
    EXPECT_EQ(onDisk(), "version: 1\n# 3\n");
}

TEST_F(DeckFileTest, APhoneEditThatCannotBeWrittenFailsWithTheFileError) {
    // The deck's folder is a file: nothing can be written beside the deck.
    home.writeFile("folder", "not a folder");
    DeckFile deck(home.filePath("folder/buttons.yaml"));
    const auto before = std::make_shared<const std::string>("version: 1\n");
    const auto outcome =
        deck.write(before, deck.startWrite(std::make_shared<const std::string>("version: 2\n"))).wait();
    ASSERT_TRUE(std::holds_alternative<DeckFile::Failed>(outcome));
    EXPECT_NE(std::get<DeckFile::Failed>(outcome).error.code, 0);
    EXPECT_TRUE(host_test::run(deck.untilDurable()));
}

}  // namespace
}  // namespace corvane
