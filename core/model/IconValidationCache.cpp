/*
 * Answers whether a symbol name exists from a map guarded by one mutex, and asks the lookup
 * function only on a miss. Replacing the lookup also empties the map.
 */
#include "core/model/IconValidationCache.h"

#include "core/model/SymbolNameCatalog.h"

#include <utility>

namespace corvane {

IconValidationCache::IconValidationCache() : IconValidationCache(&SymbolNameCatalog::contains) {}

IconValidationCache::IconValidationCache(Lookup lookup) : lookup_(std::move(lookup)) {}

bool IconValidationCache::isKnownSymbol(std::string_view name) {
    Lookup lookup;
    {
        std::lock_guard lock(mutex_);
        if (auto found = answers_.find(name); found != answers_.end()) return found->second;
        // Copied under the lock, so `setLookup` can replace the member while this thread calls its
        // own copy.
        lookup = lookup_;
    }
    // Asked outside the lock: two threads may both ask for one name and store the same answer.
    bool known = lookup(name);
    store(name, known);
    return known;
}

std::optional<bool> IconValidationCache::cachedAnswer(std::string_view name) const {
    std::lock_guard lock(mutex_);
    if (auto found = answers_.find(name); found != answers_.end()) return found->second;
    return std::nullopt;
}

void IconValidationCache::store(std::string_view name, bool known) {
    std::lock_guard lock(mutex_);
    // Only a new name can empty a full map: with 4096 entries, storing another name leaves 1,
    // while storing a known name again keeps all 4096.
    if (answers_.size() >= maxEntries && !answers_.contains(name)) answers_.clear();
    answers_.insert_or_assign(std::string(name), known);
}

void IconValidationCache::removeAll() {
    std::lock_guard lock(mutex_);
    answers_.clear();
}

std::size_t IconValidationCache::count() const {
    std::lock_guard lock(mutex_);
    return answers_.size();
}

void IconValidationCache::setLookup(Lookup lookup) {
    std::lock_guard lock(mutex_);
    lookup_ = std::move(lookup);
    answers_.clear();
}

}  // namespace corvane
