/*
 * Checks with real files in a temporary folder that a cached icon is reused while its image file
 * is unchanged, and drawn again otherwise. Each test asks an IconCache for an icon and hands it a
 * callback that draws on a miss; the number of callback runs tells a hit from a miss where the
 * returned text looks the same. The counter is never reset within a test, so every expected value
 * includes the draws before it. The tests that open the stored entry rely on one icon leaving
 * exactly one file in the cache folder.
 */
#include "host/platform/icons/IconCache.h"
#include "host/platform/icons/IconEncoder.h"
#include "tests/host/support/FilePermissions.h"

#include <gtest/gtest.h>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <sys/stat.h>

namespace corvane {
namespace {

// An image file and the cache folder beside it; `draw` stands for decoding and encoding the
// file, and counts how often it runs.
struct IconCacheOnDiskTest : ::testing::Test {
    void SetUp() override { write(Qt::red); }

    // Replaces the file and `drawing` together, so `drawing` is what a fresh draw of the current
    // file must give. It is encoded at 48x48 whatever the size of the image.
    void write(Qt::GlobalColor colour, QSize size = {48, 48}) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(file, "PNG"));
        drawing = IconEncoder::encodeAsBase64PNG(image, {48, 48});
    }

    std::optional<std::string> icon(IconCache& cache, int size = 48) {
        return cache.icon(file, size, [this] {
            ++draws;
            return drawing;
        });
    }

    QTemporaryDir root;
    // Both paths are built from `root`, which therefore has to be declared before them.
    QString file = root.filePath(QStringLiteral("app.png"));
    QString folder = root.filePath(QStringLiteral("cache/icons"));
    std::optional<std::string> drawing;
    int draws = 0;
};

TEST_F(IconCacheOnDiskTest, AnUnchangedFileIsDrawnOnceAcrossStartsAndAgainWhenItChanges) {
    IconCache cache(folder);
    const auto red = drawing;
    EXPECT_EQ(icon(cache), red);
    EXPECT_EQ(icon(cache), red);
    // The callback yields nothing, so red can only come from the entry the first cache object
    // stored.
    EXPECT_EQ(IconCache(folder).icon(file, 48, [] { return std::optional<std::string>(); }), red)
        << "a later start finds it on disk";
    EXPECT_EQ(draws, 1);

    // The callback ignores the size and returns the same red, so only the count, going from 1 to
    // 2, shows the miss.
    EXPECT_EQ(icon(cache, 32), red) << "another size is another entry";
    EXPECT_EQ(draws, 2);

    // New content of another length, then of the same length with only the time changed.
    write(Qt::blue, {64, 64});
    const auto blue = drawing;
    EXPECT_EQ(icon(cache), blue);
    EXPECT_EQ(draws, 3);
    QFile touched(file);
    // ReadWrite keeps the contents, where WriteOnly alone would empty the file and change its
    // length as well.
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // An hour back differs from the time of the last write however coarse the file system's clock
    // is, and shows that an older time counts as a change too.
    ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    EXPECT_EQ(icon(cache), blue);
    EXPECT_EQ(draws, 4);
}

TEST_F(IconCacheOnDiskTest, ADamagedEntryAFailedDrawingAndAnUnwritableFolderAreDrawnAgain) {
    IconCache cache(folder);
    EXPECT_EQ(icon(cache), drawing);
    const QStringList entries = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(entries.size(), 1) << "no temporary file stays behind";
    // Cut short: the stamp holds, but the image text ends early.
    QFile entry(QDir(folder).filePath(entries[0]));
    ASSERT_TRUE(entry.open(QIODevice::ReadWrite));
    ASSERT_TRUE(entry.resize(entry.size() - 8));
    entry.close();
    EXPECT_EQ(icon(cache), drawing);
    EXPECT_EQ(icon(cache), drawing);
    EXPECT_EQ(draws, 2) << "the damaged entry was replaced";
    // A byte in the middle of the image text that base64 has no digit for.
    ASSERT_TRUE(entry.open(QIODevice::ReadWrite));
    const QByteArray contents = entry.readAll();
    // Aims past the first line, at the middle of what follows. With the line break at 20 in an
    // entry of 220 bytes the offset is 20 + 1 + 100 = 121. Overwriting one byte there leaves the
    // length and the first line as they were.
    ASSERT_TRUE(entry.seek(contents.indexOf('\n') + 1 + (contents.size() - contents.indexOf('\n')) / 2));
    ASSERT_EQ(entry.write("!"), 1);
    entry.close();
    EXPECT_EQ(icon(cache), drawing);
    EXPECT_EQ(icon(cache), drawing);
    EXPECT_EQ(draws, 3) << "the damaged entry was replaced";

    const auto none = [&] {
        ++draws;
        return std::optional<std::string>();
    };
    const QString other = root.filePath(QStringLiteral("other.png"));
    // The copy exists and is a good image, so the empty results below come from the callback and
    // not from a missing file.
    ASSERT_TRUE(QFile::copy(file, other));
    EXPECT_FALSE(cache.icon(other, 48, none));
    EXPECT_FALSE(cache.icon(other, 48, none));
    EXPECT_EQ(draws, 5) << "a failure is not kept";

    // No folder can be made under a regular file, so nothing is stored and both calls draw, taking
    // the count from 5 to 7.
    IconCache unwritable(file + QStringLiteral("/icons"));  // below a file
    EXPECT_EQ(icon(unwritable), drawing);
    EXPECT_EQ(icon(unwritable), drawing);
    EXPECT_EQ(draws, 7);
    EXPECT_FALSE(
        cache.icon(root.filePath(QStringLiteral("missing.png")), 48, [] { return std::optional<std::string>(); }));
}

TEST_F(IconCacheOnDiskTest, TheCacheIsPrivateAlsoWhenAnEarlierVersionMadeItReadableByEveryone) {
    // With a mask of 0 the system takes no permission bits away, so the 0700 and 0600 below have
    // to come from the cache itself.
    const mode_t previousMask = ::umask(0);
    IconCache cache(folder);
    EXPECT_EQ(icon(cache), drawing);
    EXPECT_EQ(host_test::filePermissions(folder), 0700u);
    const QStringList entries = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(host_test::filePermissions(QDir(folder).filePath(entries[0])), 0600u);

    ASSERT_TRUE(host_test::setFilePermissions(folder, 0755));
    EXPECT_EQ(icon(cache), drawing);
    // Wider folder permissions do not make the stored entry invalid; it is still a hit.
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(host_test::filePermissions(folder), 0700u) << "narrowed when next used";
    ::umask(previousMask);
}

}  // namespace
}  // namespace corvane
