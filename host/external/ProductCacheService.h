#pragma once

#include "host/platform/time/Clock.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace corvane {

// Remembers the product names found for scanned barcodes for 30 days in a small SQLite
// database, so a barcode scanned again needs no web request. Keys are barcode texts exactly
// as given. Failures never reach the caller: a read that fails is a miss and a write that
// fails is dropped, each with a log line; a database that cannot be opened leaves the
// service working without a cache until the next start.
class ProductCacheService {
public:
    static constexpr std::string_view defaultPath = "~/.corvane/product_cache.db";
    static constexpr std::chrono::seconds cacheTTL{2'592'000};

    // Opens (creating it and its folder when missing) the database at `dbPath`, where a
    // leading "~" stands for the home folder, makes it private to the user (0600) and removes
    // the entries that have expired. A symbolic link at the database file is refused (logged):
    // the service then works without a cache.
    ProductCacheService(std::string_view dbPath, const Clock& clock);
    ~ProductCacheService();
    ProductCacheService(const ProductCacheService&) = delete;
    ProductCacheService& operator=(const ProductCacheService&) = delete;

    // The cleaned name of the barcode's unexpired entry, or nothing.
    std::optional<std::string> getCached(std::string_view barcode);
    // Writes or replaces the barcode's entry, valid for cacheTTL from now.
    void cache(std::string_view barcode, std::string_view productName, std::string_view source);

    const std::string& dbPath() const { return dbPath_; }

private:
    void setupDatabase();
    void cleanupExpired();
    std::int64_t now() const;

    const Clock& clock_;
    std::string dbPath_;
    sqlite3* db_ = nullptr;
};

}  // namespace corvane
