#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace corvane {

// Remembers, per symbol name, whether the symbol exists, so each name is looked up once.
// Safe to use from several threads. Like any memory cache it may forget: it empties itself
// when it grows past `maxEntries`, and a forgotten name is simply looked up again.
class IconValidationCache {
public:
    using Lookup = std::function<bool(std::string_view)>;

    static constexpr std::size_t maxEntries = 4096;

    // Answers from SymbolNameCatalog.
    IconValidationCache();
    explicit IconValidationCache(Lookup lookup);

    // The cached answer, else the lookup's answer, which is then cached.
    bool isKnownSymbol(std::string_view name);

    std::optional<bool> cachedAnswer(std::string_view name) const;
    void store(std::string_view name, bool known);
    void removeAll();
    std::size_t count() const;

    // Test seam: answers from now on come from `lookup`; every cached answer is dropped.
    void setLookup(Lookup lookup);

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };

    mutable std::mutex mutex_;
    std::unordered_map<std::string, bool, NameHash, std::equal_to<>> answers_;
    Lookup lookup_;
};

}  // namespace corvane
