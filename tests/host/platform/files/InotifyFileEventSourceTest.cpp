/*
 * Runs an InotifyFileEventSource on a fresh temporary folder, makes real changes there and checks
 * what it reports. The fixture's callback gathers batches in `events`; a test makes one change,
 * then calls take(), which runs the event loop and empties the list. Each change has to be drained
 * before the next, or its events would be compared with the wrong step.
 */
#include "host/platform/files/InotifyFileEventSource.h"
#include "tests/host/support/EventLoop.h"

#include <gtest/gtest.h>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <sys/stat.h>

namespace corvane {
namespace {

class InotifyFileEventSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(source.start({folder.path()}, [this](const std::vector<FileEvent>& batch) {
            events.insert(events.end(), batch.begin(), batch.end());
        }));
    }

    // The events that arrive for what was just done.
    std::vector<FileEvent> take() {
        // Up to 500 ms for the first event, then 20 ms more, so that later events of the same
        // change are taken with it. When nothing arrives the result is empty.
        host_test::waitUntil([&] { return !events.empty(); }, std::chrono::milliseconds(500));
        host_test::processEventsFor(std::chrono::milliseconds(20));
        return std::exchange(events, {});
    }

    bool write(const QString& relative, const QByteArray& bytes) {
        QFile file(folder.filePath(relative));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    QTemporaryDir folder;
    InotifyFileEventSource source;
    std::vector<FileEvent> events;
};

TEST_F(InotifyFileEventSourceTest, ReportsEachKindOfChangeWithItsPath) {
    const QString file = folder.filePath("deck.yaml");
    using Kind = FileEvent::Kind;
    ASSERT_TRUE(write("deck.yaml", "a"));
    // Creating and then filling a file can give more than one event, so only the first is
    // compared.
    EXPECT_EQ(take().front(), (FileEvent{file, Kind::created}));
    ASSERT_TRUE(write("deck.yaml", "b"));
    EXPECT_EQ(take().front(), (FileEvent{file, Kind::modified}));
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    EXPECT_EQ(take(), std::vector{(FileEvent{file, Kind::attributesChanged})});
    ASSERT_TRUE(QFile::rename(file, folder.filePath("moved.yaml")));
    EXPECT_EQ(take(), (std::vector{FileEvent{file, Kind::movedAway},
                                   FileEvent{folder.filePath("moved.yaml"), Kind::movedHere}}));
    ASSERT_TRUE(QFile::remove(folder.filePath("moved.yaml")));
    EXPECT_EQ(take(), std::vector{(FileEvent{folder.filePath("moved.yaml"), Kind::removed})});

    QFile reading(folder.filePath("deck.yaml"));
    ASSERT_TRUE(write("deck.yaml", "c"));
    // Drains the events of the write above, so that whatever is in the list afterwards can only
    // come from the read.
    take();
    ASSERT_TRUE(reading.open(QIODevice::ReadOnly));
    reading.readAll();
    reading.close();
    host_test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(events.empty()) << "reads are no changes";
}

TEST_F(InotifyFileEventSourceTest, FoldersCreatedLaterAreWatchedToo) {
    const std::size_t watched = source.watchCount();
    ASSERT_TRUE(QDir(folder.path()).mkpath("month/day"));
    take();
    // mkpath makes two folders, month and month/day. An inotify watch covers one folder and not
    // those below it, so the count must grow by 2.
    EXPECT_EQ(source.watchCount(), watched + 2);
    ASSERT_TRUE(write("month/day/entry.md", "text"));
    const auto batch = take();
    ASSERT_FALSE(batch.empty());
    EXPECT_EQ(batch.front().path, folder.filePath("month/day/entry.md"));
}

TEST_F(InotifyFileEventSourceTest, NothingComesAfterStop) {
    source.stop();
    ASSERT_TRUE(write("deck.yaml", "a"));
    host_test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(source.watchCount(), 0u);
}

TEST(InotifyFileEventSource, FailsWhenNoFolderCanBeWatched) {
    InotifyFileEventSource source;
    EXPECT_FALSE(source.start({"/nonexistent/corvane-folder"}, [](const std::vector<FileEvent>&) {}));
}

}  // namespace
}  // namespace corvane
