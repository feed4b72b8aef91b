/*
 * Exercises a SQLite-backed cache of product names keyed by barcode, mostly in a temporary home
 * and on a simulated clock. Entries are written and read through the service, while rowsOf opens
 * the same file on its own connection to show what is really stored. Making another service on the
 * same path stands for a restart, the moment when the file's permissions are tightened and expired
 * rows are deleted. Expiry is reached by advancing the clock, so no test waits for it.
 */
#include "host/external/ProductCacheService.h"
#include "tests/host/support/FilePermissions.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/TemporaryHome.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QtCore/QFileInfo>

#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using host_test::LogCapture;
using host_test::TemporaryHome;

// Filled by position, so the field order has to match the SELECT in rowsOf and the brace lists in
// the tests. The defaulted equality lets one expectation compare a whole table.
struct Row {
    std::string barcode;
    std::string productName;
    std::string source;
    std::int64_t cachedAt = 0;
    std::int64_t expiresAt = 0;
    bool operator==(const Row&) const = default;
};

// The table's rows, read straight from the file.
std::vector<Row> rowsOf(const std::string& path) {
    sqlite3* db = nullptr;
    std::vector<Row> rows;
    // Opened read-only and without the create flag, so a missing file yields no rows instead of a
    // new, empty database.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        // Sorting by barcode gives the rows a fixed order, which comparing vectors relies on.
        sqlite3_prepare_v2(
            db, "SELECT barcode, product_name, source, cached_at, expires_at FROM product_cache ORDER BY barcode", -1,
            &statement, nullptr);
        // A failed prepare leaves the statement null, and the loop is then skipped.
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            // Copies the text at once, because SQLite's pointer holds only until the next step or
            // the finalize.
            const auto text = [&](int column) {
                return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
            };
            rows.push_back(
                {text(0), text(1), text(2), sqlite3_column_int64(statement, 3), sqlite3_column_int64(statement, 4)});
        }
        // Has to come before the close: sqlite3_close refuses a connection that still has open
        // statements.
        sqlite3_finalize(statement);
    }
    // Outside the branch, since SQLite usually hands out a handle even when opening fails; closing
    // a null one does nothing.
    sqlite3_close(db);
    return rows;
}

// Cuts the time to whole seconds, the unit of the stored cached_at and expires_at.
std::int64_t secondsOf(const SimulatedClock& clock) {
    return std::chrono::duration_cast<std::chrono::seconds>(clock.wallNow().time_since_epoch()).count();
}

class ProductCacheServiceTest : public ::testing::Test {
protected:
    std::string databasePath() const { return home.filePath(".corvane/product_cache.db").toStdString(); }

    TemporaryHome home;
    SimulatedClock clock;
};

TEST_F(ProductCacheServiceTest, CreatesItsFolderAndKeepsEntriesAcrossStarts) {
    {
        // This service ends with the inner block, so the later hit can only come from the file.
        ProductCacheService cache(ProductCacheService::defaultPath, clock);
        EXPECT_EQ(cache.dbPath(), databasePath());
        EXPECT_EQ(cache.getCached("012345678905"), std::nullopt);
        cache.cache("012345678905", "Sparkling Water", "api");
    }
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(databasePath())));
    ProductCacheService again(ProductCacheService::defaultPath, clock);
    EXPECT_EQ(again.getCached("012345678905"), "Sparkling Water");
}

TEST_F(ProductCacheServiceTest, TheDatabaseIsPrivateAlsoWhenAnEarlierVersionMadeItReadableByEveryone) {
    const QString path = QString::fromStdString(databasePath());
    {
        ProductCacheService cache(ProductCacheService::defaultPath, clock);
        cache.cache("012345678905", "Sparkling Water", "api");
    }
    EXPECT_EQ(host_test::filePermissions(path), 0600u);
    // Asserted, because if the mode stayed 0600 the check after the restart would pass without the
    // service having changed anything.
    ASSERT_TRUE(host_test::setFilePermissions(path, 0644));
    ProductCacheService again(ProductCacheService::defaultPath, clock);
    EXPECT_EQ(host_test::filePermissions(path), 0600u);
    EXPECT_EQ(again.getCached("012345678905"), "Sparkling Water");
}

TEST_F(ProductCacheServiceTest, EntryExpiresAfterThirtyDaysAndIsRemovedAtTheNextStart) {
    ProductCacheService cache(ProductCacheService::defaultPath, clock);
    const std::int64_t written = secondsOf(clock);
    cache.cache("111", "Oat Milk", "api");
    // The clock stands still between reading it and writing, so the times match exactly; thirty
    // days are 30 × 86,400 = 2,592,000 seconds.
    EXPECT_EQ(rowsOf(databasePath()), (std::vector<Row>{{"111", "Oat Milk", "api", written, written + 2'592'000}}));

    // An entry is a hit up to one second before its expiry and a miss in the expiry second itself.
    clock.advance(ProductCacheService::cacheTTL - 1s);
    EXPECT_EQ(cache.getCached("111"), "Oat Milk");
    clock.advance(1s);
    EXPECT_EQ(cache.getCached("111"), std::nullopt);

    // Still stored while its expiry is the current second; gone at the first start after it.
    ProductCacheService sameSecond(ProductCacheService::defaultPath, clock);
    EXPECT_EQ(rowsOf(databasePath()).size(), 1u);
    clock.advance(1s);
    // Capturing starts after the previous service was made, so the clean-up line belongs to the
    // start that follows.
    LogCapture log;
    ProductCacheService later(ProductCacheService::defaultPath, clock);
    EXPECT_TRUE(rowsOf(databasePath()).empty());
    EXPECT_TRUE(log.contains("Cleaned up 1 expired cache entries"));
}

TEST_F(ProductCacheServiceTest, NamesAreCleanedOnReadingAndBlankOnesMiss) {
    ProductCacheService cache(ProductCacheService::defaultPath, clock);
    cache.cache("1", "  Whole\n  Grain\tBread ", "api");
    cache.cache("2", " \n\t ", "api");
    EXPECT_EQ(cache.getCached("1"), "Whole Grain Bread");
    LogCapture log;
    EXPECT_EQ(cache.getCached("2"), std::nullopt);
    EXPECT_TRUE(log.contains("Cache entry for barcode 2 empty after sanitizing; treating as miss"));
    // Both rows are still there: a blank name counts as a miss on reading but is not deleted.
    EXPECT_EQ(rowsOf(databasePath()).size(), 2u);
}

TEST_F(ProductCacheServiceTest, WritingABarcodeAgainReplacesItsEntry) {
    ProductCacheService cache(ProductCacheService::defaultPath, clock);
    cache.cache("0123-4", "First", "api");
    // Sets the two writes ten seconds apart, so the row shows that both its times were renewed
    // along with the name and source.
    clock.advance(10s);
    cache.cache("0123-4", "Second", "manual");
    const std::int64_t now = secondsOf(clock);
    EXPECT_EQ(rowsOf(databasePath()), (std::vector<Row>{{"0123-4", "Second", "manual", now, now + 2'592'000}}));
    // Barcodes are exact texts, and texts are bound, never spliced into the query.
    EXPECT_EQ(cache.getCached("01234"), std::nullopt);
    const std::string hostile = "1'; DROP TABLE product_cache; --";
    cache.cache(hostile, "Quoted", "api");
    EXPECT_EQ(cache.getCached(hostile), "Quoted");
    EXPECT_EQ(rowsOf(databasePath()).size(), 2u);
}

TEST_F(ProductCacheServiceTest, UnusablePathLeavesTheServiceWithoutACache) {
    // A plain file in the place of the parent folder means that neither the folder nor the
    // database can be created.
    home.writeFile("blocker", "a file where a folder should be");
    LogCapture log;
    ProductCacheService cache(home.filePath("blocker/product_cache.db").toStdString(), clock);
    EXPECT_TRUE(log.contains("Failed to open database at"));
    // Without a database, writing is a silent no-op and reading a plain miss; neither disturbs the
    // caller.
    cache.cache("1", "Anything", "api");
    EXPECT_EQ(cache.getCached("1"), std::nullopt);
}

}  // namespace
}  // namespace corvane
