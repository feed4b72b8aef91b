/*
 * Turns file events under the watched folders into one callback per burst of changes. The fixture
 * uses a real temporary folder with inotify, but the end of a burst comes only when the test moves
 * a simulated clock, so no test depends on how fast the machine is at that point. The other tests
 * also simulate the events, which lets them count running sources, make a start fail and report
 * paths that do not exist. A test therefore first lets the events arrive and then advances the
 * clock by the latency.
 */
#include "host/config/FileWatcher.h"
#include "host/platform/files/InotifyFileEventSource.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedClock.h"
#include "tests/host/support/simulated/SimulatedFileEvents.h"

#include <gtest/gtest.h>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace corvane {
namespace {

using host_test::LogCapture;

// The default mode truncates the file, and the file is closed on return. A failed assertion leaves
// only this helper, so the calling test is marked as failed but runs on.
void write(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly) {
    QFile file(path);
    ASSERT_TRUE(file.open(mode));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A watcher over real temporary folders (inotify) whose bursts are timed on a simulated clock.
class FileWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // The deck is written before the watcher starts, so that its creation is not counted as a
        // change.
        write(deck(), "version: 1\n");
        watcher = std::make_unique<FileWatcher>(
            QStringList{folder.path()}, [this] { ++changes; }, std::make_unique<InotifyFileEventSource>(), clock);
        watcher->start();
        ASSERT_TRUE(watcher->isRunning());
    }

    QString deck() const { return folder.filePath("buttons.yaml"); }

    // Lets the events of what was just done arrive, then the burst's time pass; returns the
    // number of changes reported meanwhile.
    int changesAfterBurst() {
        // A pending call on the clock means that the first event has arrived and opened a burst.
        // The result of the wait is not used: without an event, the count returned is simply 0.
        host_test::waitUntil([&] { return clock.pendingCalls() > 0; }, std::chrono::milliseconds(500));
        // The first event may have others behind it. They must be delivered before the clock
        // moves, or they would open a second burst and be counted with the next step.
        host_test::processEventsFor(std::chrono::milliseconds(20));
        const int before = changes;
        clock.advance(FileWatcher::latency);
        return changes - before;
    }

    // Members are destroyed in reverse order, so the watcher goes before the clock it was given
    // and the folder it watches.
    QTemporaryDir folder;
    SimulatedClock clock;
    std::unique_ptr<FileWatcher> watcher;
    int changes = 0;
};

TEST_F(FileWatcherTest, EachKindOfChangeIsOneChange) {
    // An editor's save: a temporary file renamed over the deck.
    write(folder.filePath(".buttons.yaml.tmp"), "version: 1\npages: []\n");
    ASSERT_TRUE(QFile::remove(deck()));
    ASSERT_TRUE(QFile::rename(folder.filePath(".buttons.yaml.tmp"), deck()));
    EXPECT_EQ(changesAfterBurst(), 1);

    write(deck(), "# appended\n", QIODevice::Append);
    EXPECT_EQ(changesAfterBurst(), 1);

    ASSERT_TRUE(QFile::remove(deck()));
    EXPECT_EQ(changesAfterBurst(), 1);

    ASSERT_TRUE(QDir(folder.path()).mkpath("transcriptions/b1"));
    EXPECT_EQ(changesAfterBurst(), 1);
    // The folder b1 was made after the watcher started, so this passes only if new subfolders are
    // watched as well.
    write(folder.filePath("transcriptions/b1/20260105-150405.md"), "note");
    EXPECT_EQ(changesAfterBurst(), 1);
}

TEST_F(FileWatcherTest, ReadingIsNoChange) {
    QFile file(deck());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    file.readAll();
    file.close();
    // There should be no event to wait for, so the test gives a wrong one a fixed time to arrive
    // before it moves the clock.
    host_test::processEventsFor(std::chrono::milliseconds(50));
    clock.advance(FileWatcher::latency);
    EXPECT_EQ(changes, 0);
}

TEST_F(FileWatcherTest, ABurstIsOneChangeAndALaterWriteAnother) {
    for (int n = 0; n < 5; ++n) write(deck(), QByteArray::number(n));
    EXPECT_EQ(changesAfterBurst(), 1);
    write(deck(), "later");
    EXPECT_EQ(changesAfterBurst(), 1);
    EXPECT_EQ(changes, 2);
}

TEST_F(FileWatcherTest, NothingIsReportedAfterStopOrOnceTheWatcherIsGone) {
    write(deck(), "under way");
    // From here a burst is open but cannot end, as the clock stands still. Stopping must drop this
    // open burst as well as ignore later writes.
    ASSERT_TRUE(host_test::waitUntil([&] { return clock.pendingCalls() > 0; }));
    watcher->stop();
    EXPECT_FALSE(watcher->isRunning());
    write(deck(), "after the stop");
    host_test::processEventsFor(std::chrono::milliseconds(50));
    clock.advance(FileWatcher::latency);
    EXPECT_EQ(changes, 0);

    // A stopped watcher can be started again. The second half then destroys it in the middle of a
    // burst, where a call left on the clock would still run.
    watcher->start();
    write(deck(), "under way again");
    ASSERT_TRUE(host_test::waitUntil([&] { return clock.pendingCalls() > 0; }));
    watcher.reset();
    write(deck(), "after the watcher");
    host_test::processEventsFor(std::chrono::milliseconds(50));
    clock.advance(FileWatcher::latency);
    EXPECT_EQ(changes, 0);
}

TEST(FileWatcher, StartsOnceAndNotWithoutFolders) {
    SimulatedClock clock;
    SimulatedFileEvents events;
    LogCapture log;
    FileWatcher none(
        {}, [] {}, events.factory()(), clock);
    none.start();
    EXPECT_FALSE(none.isRunning());
    EXPECT_EQ(log.messages("FileWatcher"), std::vector<QString>{"No directories configured for file watcher"});

    log.clear();
    FileWatcher watcher(
        {"/deck"}, [] {}, events.factory()(), clock);
    watcher.start();
    watcher.start();
    EXPECT_EQ(log.messages("FileWatcher"),
              (std::vector<QString>{"Starting file watcher for: /deck", "File watcher started successfully",
                                    "File watcher already running"}));
    // The second start only logs a message; it must not run another event source.
    EXPECT_EQ(events.runningSources().size(), 1u);

    events.setStartsFail(true);
    FileWatcher failing(
        {"/deck"}, [] {}, events.factory()(), clock);
    failing.start();
    EXPECT_FALSE(failing.isRunning());
    EXPECT_TRUE(log.contains("Failed to start file watcher"));
}

TEST(FileWatcher, ChangesOfTheWatchedFoldersOnlyCount) {
    SimulatedClock clock;
    SimulatedFileEvents events;
    int changes = 0;
    FileWatcher watcher(
        {"/home/u/.corvane"}, [&] { ++changes; }, events.factory()(), clock);
    watcher.start();
    // The path begins with the same characters as the watched folder but lies in a sibling folder,
    // so comparing plain text prefixes would wrongly accept it. The returned number is 0 because
    // no source took the event.
    EXPECT_EQ(events.report("/home/u/.corvane-other/x"), 0u);
    EXPECT_EQ(events.report("/home/u/.corvane/dictate/2026-01/x.md", FileEvent::Kind::created), 1u);
    clock.advance(FileWatcher::latency - std::chrono::milliseconds(1));
    EXPECT_EQ(changes, 0);
    // The second event comes 1 ms before the burst is due. If it restarted the wait, the count
    // would still be 0 after the next millisecond.
    events.report("/home/u/.corvane/buttons.yaml");
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(changes, 1) << "the burst ends a latency after its first change";
}

}  // namespace
}  // namespace corvane
