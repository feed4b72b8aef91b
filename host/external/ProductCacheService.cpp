/*
 * Keeps product names by barcode in one SQLite table and turns failures into misses or dropped
 * writes. The constructor opens the file, creates the table and deletes expired rows; later calls
 * each prepare a statement, bind, step once and let it go. The methods share db_, which is null
 * whenever setup failed, so getCached, cache and cleanupExpired test it first. Times are whole
 * seconds of the wall clock from now(), and the expiry that cache stores is what reads and the
 * clean-up compare against.
 */
#include "host/external/ProductCacheService.h"

#include "host/external/ProductLookupService.h"
#include "host/platform/files/PrivateFolder.h"

#include <sqlite3.h>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcProductCacheService, "corvane.ProductCache")

const char* const createStatements = R"sql(
CREATE TABLE IF NOT EXISTS product_cache (
    barcode TEXT PRIMARY KEY,
    product_name TEXT NOT NULL,
    source TEXT NOT NULL,
    cached_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_expires ON product_cache(expires_at);
)sql";

// Only a lone "~" or a leading "~/" is expanded: "~/a.db" becomes the home path plus "/a.db",
// while "~bob/a.db" comes back unchanged.
std::string expandedPath(std::string_view path) {
    if (path == "~" || path.starts_with("~/")) return QDir::homePath().toStdString() + std::string(path.substr(1));
    return std::string(path);
}

// One prepared statement, finalized when it goes out of scope.
class Statement {
public:
    // A failed prepare leaves statement_ null, so callers test the object before they bind or
    // step; finalizing null does nothing.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return statement_ != nullptr; }
    // Parameter positions count from 1, while the columns in textColumn count from 0.
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer need not outlive this
    // call.
    void bind(int index, std::string_view text) {
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }
    int step() { return sqlite3_step(statement_); }
    std::optional<std::string> textColumn(int index) const {
        // The text is fetched before its size, so sqlite3_column_bytes counts the same UTF-8
        // bytes. The result is a copy because SQLite's pointer does not survive the next step or
        // the finalize.
        const auto* text = sqlite3_column_text(statement_, index);
        if (!text) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(text),
                           static_cast<std::size_t>(sqlite3_column_bytes(statement_, index)));
    }

private:
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace

ProductCacheService::ProductCacheService(std::string_view dbPath, const Clock& clock)
    : clock_(clock), dbPath_(expandedPath(dbPath)) {
    setupDatabase();
}

ProductCacheService::~ProductCacheService() {
    if (db_) sqlite3_close(db_);
}

std::int64_t ProductCacheService::now() const {
    return std::chrono::duration_cast<std::chrono::seconds>(clock_.wallNow().time_since_epoch()).count();
}

void ProductCacheService::setupDatabase() {
    // Closes db_ too, because sqlite3_open_v2 usually hands back a handle even when it fails.
    // Resetting it to null turns later calls into misses and keeps the destructor from closing it
    // twice.
    const auto failed = [this] {
        qCCritical(lcProductCacheService, "Failed to open database at %s", dbPath_.c_str());
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
    };
    // The database's folder is the user's (created when missing); the file is the host's own. It
    // is created private before SQLite opens it, so it never exists readable by others (its
    // journal files take its permissions), and a link there is refused. SQLite is given the
    // folder's path without links and told to refuse one, so nothing between this check and
    // its open can send it elsewhere.
    const QFileInfo file(QString::fromStdString(dbPath_));
    auto folder = PrivateFolder::open(file.absolutePath());
    if (!folder) {
        qCWarning(lcProductCacheService, "%s", folder.error().describe().c_str());
        return failed();
    }
    if (auto held = folder->holdPrivateFile(file.fileName()); !held) {
        qCWarning(lcProductCacheService, "%s", held.error().describe().c_str());
        return failed();
    }
    const QByteArray opened = QFile::encodeName(folder->resolvedPath() + QLatin1Char('/') + file.fileName());
    if (sqlite3_open_v2(opened.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK) {
        return failed();
    }
    char* error = nullptr;
    if (sqlite3_exec(db_, createStatements, nullptr, nullptr, &error) != SQLITE_OK) {
        qCCritical(lcProductCacheService, "Failed to create table: %s", error ? error : "");
        sqlite3_free(error);
        // Without its table the database is of no use; every read misses, every write is dropped.
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    qCInfo(lcProductCacheService, "Database initialized at %s", dbPath_.c_str());
    cleanupExpired();
}

// Runs at setup only, so a row that expires later stays in the table, but the read query passes
// over it.
void ProductCacheService::cleanupExpired() {
    if (!db_) return;
    Statement statement(db_, "DELETE FROM product_cache WHERE expires_at < ?");
    if (!statement) {
        qCCritical(lcProductCacheService, "Failed to prepare DELETE query");
        return;
    }
    statement.bind(1, now());
    if (statement.step() != SQLITE_DONE) {
        qCCritical(lcProductCacheService, "Failed to cleanup expired entries");
        return;
    }
    if (const int removed = sqlite3_changes(db_); removed > 0) {
        qCInfo(lcProductCacheService, "Cleaned up %d expired cache entries", removed);
    }
}

std::optional<std::string> ProductCacheService::getCached(std::string_view barcode) {
    if (!db_) return std::nullopt;
    // The expiry must be strictly later than now: a row cached at 1,000,000 gets expires_at
    // 3,592,000, is a hit through 3,591,999 and a miss from 3,592,000 on. The clean-up's
    // comparison is strict too, so it deletes that row from 3,592,001 on.
    Statement statement(db_, "SELECT product_name, expires_at FROM product_cache WHERE barcode = ? AND expires_at > ?");
    if (!statement) {
        qCCritical(lcProductCacheService, "Failed to prepare SELECT query");
        return std::nullopt;
    }
    const std::string key(barcode);
    statement.bind(1, key);
    statement.bind(2, now());
    if (statement.step() != SQLITE_ROW) {
        qCDebug(lcProductCacheService, "Cache miss for barcode %s", key.c_str());
        return std::nullopt;
    }
    const auto stored = statement.textColumn(0);
    // Names are stored as given, so they are cleaned here on the way out; a name with nothing left
    // is a miss although its row exists.
    auto name = stored ? ProductLookupService::sanitizedProductName(*stored) : std::nullopt;
    if (!name) {
        qCDebug(lcProductCacheService, "Cache entry for barcode %s empty after sanitizing; treating as miss",
                key.c_str());
        return std::nullopt;
    }
    qCDebug(lcProductCacheService, "Cache hit for barcode %s: %s", key.c_str(), name->c_str());
    return name;
}

void ProductCacheService::cache(std::string_view barcode, std::string_view productName, std::string_view source) {
    if (!db_) return;
    // The barcode is the primary key, so a second write for the same code replaces the whole row,
    // and its 30 days start anew.
    Statement statement(db_,
                        "INSERT OR REPLACE INTO product_cache (barcode, product_name, source, cached_at, expires_at) "
                        "VALUES (?, ?, ?, ?, ?)");
    if (!statement) {
        qCCritical(lcProductCacheService, "Failed to prepare INSERT query");
        return;
    }
    const std::int64_t cachedAt = now();
    statement.bind(1, barcode);
    statement.bind(2, productName);
    statement.bind(3, source);
    statement.bind(4, cachedAt);
    statement.bind(5, cachedAt + cacheTTL.count());
    const std::string key(barcode);
    if (statement.step() != SQLITE_DONE) {
        qCCritical(lcProductCacheService, "Failed to cache product for barcode %s", key.c_str());
        return;
    }
    qCInfo(lcProductCacheService, "Cached product: %s for barcode %s (source: %s)", std::string(productName).c_str(),
           key.c_str(), std::string(source).c_str());
}

}  // namespace corvane
