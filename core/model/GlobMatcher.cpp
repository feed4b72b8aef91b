#include "core/model/GlobMatcher.h"

#include <fnmatch.h>
#include <locale.h>

#include <algorithm>

namespace corvane::GlobMatcher {

namespace {

// fnmatch reads LC_CTYPE and LC_COLLATE of the calling thread. Switching only this thread to
// a "C" locale object for the call keeps the result independent of the process locale and
// safe while other threads run.
class CLocaleScope {
public:
    CLocaleScope() {
        if (locale_t c = cLocale()) previous_ = uselocale(c);
    }
    ~CLocaleScope() {
        if (previous_) uselocale(previous_);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    static locale_t cLocale() {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
        return c;
    }

    locale_t previous_{};
};

bool anyMatches(std::string_view name, const std::vector<std::string>& patterns) {
    return std::ranges::any_of(patterns, [name](const std::string& pattern) { return matches(name, pattern); });
}

}  // namespace

bool matches(std::string_view name, std::string_view pattern) {
    if (name.find('\0') != std::string_view::npos || pattern.find('\0') != std::string_view::npos) return false;
    const std::string nameText(name);
    const std::string patternText(pattern);
    CLocaleScope scope;
    return fnmatch(patternText.c_str(), nameText.c_str(), FNM_NOESCAPE) == 0;
}

bool shouldInclude(std::string_view name, const std::optional<std::vector<std::string>>& include,
                   const std::optional<std::vector<std::string>>& exclude) {
    if (exclude && anyMatches(name, *exclude)) return false;
    if (!include || include->empty()) return true;
    return anyMatches(name, *include);
}

}  // namespace corvane::GlobMatcher
