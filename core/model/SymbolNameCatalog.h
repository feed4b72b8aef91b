#pragma once

#include <cstddef>
#include <string_view>

namespace corvane {

// The symbol names that this host knows to exist: every name the host itself shows or writes
// (fallback icons, action and setting symbols, provider and status icons, starter-deck icons)
// plus a wide set of common ones. Linux has no system symbol library to ask, so a button's
// icon is checked against this list instead.
class SymbolNameCatalog {
public:
    // Exact, case-sensitive. The list is parsed once, on first use, from any thread.
    static bool contains(std::string_view name);
    // The number of distinct names in the catalog.
    static std::size_t size();
};

}  // namespace corvane
