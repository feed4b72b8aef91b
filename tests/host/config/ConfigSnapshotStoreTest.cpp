/*
 * Checks when a session gets a backup of a deck text, and how that backup is named, protected and
 * pruned. The fixture gives every test a fresh temporary home, a clock moved by hand and a store
 * built on both, so stamps in file names can be compared exactly. A test calls snapshotIfNeeded,
 * then looks at the path it returns and at the folder on disk. The store remembers the sessions it
 * has served, so the order of calls within a test matters.
 */
#include "host/config/ConfigSnapshotStore.h"
#include "tests/host/support/FilePermissions.h"
#include "tests/host/support/TemporaryHome.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <memory>
#include <string>

namespace corvane {
namespace {

using namespace std::chrono_literals;

class ConfigSnapshotStoreTest : public ::testing::Test {
protected:
    QString backups() const { return home.filePath("backups"); }
    QString deckPath() const { return home.filePath(".corvane/buttons.yaml"); }

    // <stem>-<first 8 hex digits of the SHA-256 of the path>.
    QString folderFor(const QString& path, const QString& stem) const {
        // The path is hashed exactly as given, so pass the plain one: a spelling with "." or ".."
        // would give another folder name than the store's.
        const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex();
        return backups() + '/' + stem + '-' + QString::fromLatin1(digest.left(8));
    }

    QStringList backupNames(const QString& folder) const {
        // Hidden files are listed too, so a leftover dot file would show up in the counts.
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        std::ranges::sort(names);
        return names;
    }

    // The store is built from the home's path and the clock, so both must be declared before it.
    host_test::TemporaryHome home;
    SimulatedClock clock;  // starts at 2026-01-01T00:00:00Z
    ConfigSnapshotStore store{home.filePath("backups"), ConfigSnapshotStore::defaultKeep, clock};
};

TEST_F(ConfigSnapshotStoreTest, OneBackupPerSessionAndDeckFile) {
    const auto first = store.snapshotIfNeeded("3F2504E0-4F89-11D3-9A0C-0305E82C3301", deckPath(), "version: 1\n");
    // The result has two layers: the outer one tells whether the call worked, the inner one holds
    // the backup's path, or nullopt when this session already has a backup of this file.
    ASSERT_TRUE(first);
    const QString folder = folderFor(deckPath(), "buttons");
    EXPECT_EQ(*first, folder + "/buttons-20260101T000000Z-3F2504E0.yaml");
    EXPECT_EQ(home.readFile(QDir(home.path()).relativeFilePath(**first)), "version: 1\n");

    // With the clock moved on, a wrongly taken second backup would be named ...T000005Z and raise
    // the count, instead of hiding behind the first name.
    clock.advance(5s);
    EXPECT_EQ(store.snapshotIfNeeded("3F2504E0-4F89-11D3-9A0C-0305E82C3301", deckPath(), "changed"), std::nullopt);
    // The same file reached through "." and "..".
    EXPECT_EQ(store.snapshotIfNeeded("3F2504E0-4F89-11D3-9A0C-0305E82C3301",
                                     home.filePath(".corvane/./../.corvane/buttons.yaml"), "changed"),
              std::nullopt);
    EXPECT_EQ(backupNames(folder).size(), 1u);

    // The same session on another deck file gets a folder of its own.
    const QString other = home.filePath("decks/work.deck.yaml");
    const auto second = store.snapshotIfNeeded("3F2504E0-4F89-11D3-9A0C-0305E82C3301", other, "other");
    ASSERT_TRUE(second && *second);
    // Only the last suffix is dropped for the stem: work.deck.yaml gives "work.deck".
    EXPECT_EQ(QFileInfo(**second).path(), folderFor(other, "work.deck"));
}

TEST_F(ConfigSnapshotStoreTest, TheSixtyFourSessionsUsedLastAreRemembered) {
    // Strips the outer layer: a path counts as true, and nullopt means the session is still
    // remembered.
    auto snapshot = [&](const std::string& session) { return *store.snapshotIfNeeded(session, deckPath(), "text"); };
    ASSERT_TRUE(snapshot("kept"));
    // "kept" and s1 to s63 make 64 sessions, so nothing has been forgotten yet.
    for (int i = 1; i < 64; ++i) ASSERT_TRUE(snapshot("s" + std::to_string(i)));
    EXPECT_EQ(snapshot("kept"), std::nullopt);
    // These 63 sessions push out s1 to s63. "kept" stays as the 64th only because the call above
    // moved it behind them.
    for (int i = 64; i < 127; ++i) ASSERT_TRUE(snapshot("s" + std::to_string(i)));
    EXPECT_EQ(snapshot("kept"), std::nullopt) << "asking again made it the session used last";
    // s127 to s190 are 64 sessions, one more than the last round, so the final one pushes "kept"
    // out.
    for (int i = 127; i < 191; ++i) ASSERT_TRUE(snapshot("s" + std::to_string(i)));
    EXPECT_TRUE(snapshot("kept")) << "forgotten once 64 others were used after it: backed up again";
}

TEST_F(ConfigSnapshotStoreTest, BackupsArePrivateAndNeverReadableByMoreThanTheirDeck) {
    // Folders an earlier version made readable by everyone.
    const QString folder = folderFor(deckPath(), "buttons");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& path : {backups(), folder}) ASSERT_TRUE(host_test::setFilePermissions(path, 0755));

    const struct {
        const char* session;
        unsigned deck;
        unsigned backup;
    } cases[] = {{"shared", 0644, 0600}, {"private", 0600, 0600}, {"readonly", 0400, 0400}};
    // The expected mode is the deck's own cut down to the owner's read and write bits: 0644 gives
    // 0600, while 0400 stays 0400.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session);
        home.writeFile(".corvane/buttons.yaml", "ai:\n  apiKey: sk-secret\n");
        ASSERT_TRUE(host_test::setFilePermissions(deckPath(), c.deck));
        const auto backup = store.snapshotIfNeeded(c.session, deckPath(), "ai:\n  apiKey: sk-secret\n");
        ASSERT_TRUE(backup && *backup);
        EXPECT_EQ(host_test::filePermissions(**backup), c.backup);
        // Makes the deck writable again, so a read-only case can't stop the next writeFile,
        // whatever the order of the cases.
        ASSERT_TRUE(host_test::setFilePermissions(deckPath(), 0600));
    }
    EXPECT_EQ(host_test::filePermissions(backups()), 0700u);
    EXPECT_EQ(host_test::filePermissions(folder), 0700u);
}

TEST_F(ConfigSnapshotStoreTest, SessionIdsAreReducedToEightSafeCharacters) {
    const struct {
        std::string session;
        QString suffix;
    } cases[] = {
        {"a/b c\u00e9d_e-fgh", "-abcd_e-f.yaml"},
        {"", "-.yaml"},
        {"../../", "-.yaml"},
    };
    const QString folder = folderFor(deckPath(), "buttons");
    for (const auto& c : cases) {
        // The last two ids both reduce to nothing, so only the stamp tells their backups apart.
        clock.advance(1s);
        const auto backup = store.snapshotIfNeeded(c.session, deckPath(), "text");
        ASSERT_TRUE(backup && *backup) << c.session;
        EXPECT_TRUE((*backup)->endsWith(c.suffix)) << (*backup)->toStdString();
        EXPECT_EQ(QFileInfo(**backup).path(), folder);
    }
}

TEST_F(ConfigSnapshotStoreTest, TwoSessionsAlikeInTheSameSecondShareOneName) {
    // Both ids begin with the eight characters "session-", and the clock stands still, so the
    // second backup replaces the first.
    ASSERT_TRUE(store.snapshotIfNeeded("session-1-a", deckPath(), "first"));
    const auto later = store.snapshotIfNeeded("session-1-b", deckPath(), "second");
    ASSERT_TRUE(later && *later);
    EXPECT_EQ(backupNames(folderFor(deckPath(), "buttons")), QStringList{"buttons-20260101T000000Z-session-.yaml"});
    EXPECT_EQ(home.readFile(QDir(home.path()).relativeFilePath(**later)), "second");
}

TEST_F(ConfigSnapshotStoreTest, KeepsTheNewestTenAndLeavesOtherFilesAlone) {
    const QString folder = folderFor(deckPath(), "buttons");
    QDir().mkpath(folder);
    // Opening creates an empty file, and the temporary QFile closes it at once. Neither name has
    // the form of a backup: the second starts like one but ends in .yml.
    QFile(folder + "/notes.txt").open(QIODevice::WriteOnly);
    QFile(folder + "/buttons-old.yml").open(QIODevice::WriteOnly);
    for (int i = 0; i < 11; ++i) {
        // s0 is stamped 01:00 and s10 11:00. Eleven backups less the pruned one, plus the two
        // other files, make the 12 names below.
        clock.advance(1h);
        ASSERT_TRUE(store.snapshotIfNeeded("s" + std::to_string(i), deckPath(), "text"));
    }
    const QStringList names = backupNames(folder);
    EXPECT_EQ(names.size(), 12);
    EXPECT_TRUE(names.contains("notes.txt"));
    EXPECT_TRUE(names.contains("buttons-old.yml"));
    EXPECT_FALSE(names.contains("buttons-20260101T010000Z-s0.yaml"));  // the oldest went
    EXPECT_TRUE(names.contains("buttons-20260101T020000Z-s1.yaml"));
    EXPECT_TRUE(names.contains("buttons-20260101T110000Z-s10.yaml"));
}

TEST_F(ConfigSnapshotStoreTest, StampsAreUTCWhateverTheLocalTimeZone) {
    const QByteArray previous = qgetenv("TZ");
    // Tokyo is nine hours ahead of UTC, so a stamp in local time would read 090000. tzset makes
    // the C library take up the changed variable.
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    const auto backup = store.snapshotIfNeeded("tz", deckPath(), "text");
    // Put back before the assertions, since a failing ASSERT returns at once and would leave Tokyo
    // time to later tests.
    qputenv("TZ", previous);
    tzset();
    ASSERT_TRUE(backup && *backup);
    EXPECT_TRUE((*backup)->endsWith("buttons-20260101T000000Z-tz.yaml"));
}

TEST_F(ConfigSnapshotStoreTest, AFailedWriteRecordsNothing) {
    // A plain file in this place keeps the backup folder from being created.
    home.writeFile("backups", "a file where the folder should be");
    EXPECT_FALSE(store.snapshotIfNeeded("s", deckPath(), "text"));
    QFile::remove(home.filePath("backups"));
    const auto retried = store.snapshotIfNeeded("s", deckPath(), "text");
    ASSERT_TRUE(retried);
    // Had the failed try been recorded, the same session would now get nullopt instead of a path.
    EXPECT_TRUE(retried->has_value());
}

}  // namespace
}  // namespace corvane
