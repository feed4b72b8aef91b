/*
 * Builds ids for browser tabs, editor windows and spaces, and recognises texts of those shapes.
 * The two halves share no constants, so a changed prefix or separator must be changed in both.
 * Recognition looks at the form alone, not at whether such a window or tab exists.
 */
#include "core/model/RuntimeChromeIDs.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace corvane::RuntimeChromeIDs {

namespace {

// The root locale keeps the result the same on every machine; Turkish rules, for instance, would
// turn "I" into a dotless letter.
std::string lowercased(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

bool isDigitRun(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// The text after `prefix`, when `id` starts with it.
std::optional<std::string_view> afterPrefix(std::string_view id, std::string_view prefix) {
    if (!id.starts_with(prefix)) return std::nullopt;
    return id.substr(prefix.size());
}

}  // namespace

// "Google Chrome" with 1 and 2 gives "google chrome-1-2"; the space stays, as `isBrowserTab`
// expects.
std::string browserTab(std::string_view browser, long long windowIndex, long long tabIndex) {
    return lowercased(browser) + "-" + std::to_string(windowIndex) + "-" + std::to_string(tabIndex);
}

std::string vscodeWindow(long long windowIndex) { return "vscode-" + std::to_string(windowIndex); }

std::string space(long long spaceNumber) { return "space-" + std::to_string(spaceNumber); }

// Matching is case-sensitive and limited to the listed browsers, so "Safari-1-2" is refused.
bool isBrowserTab(std::string_view id) {
    constexpr std::array<std::string_view, 2> prefixes{"safari-", "google chrome-"};
    for (const auto prefix : prefixes) {
        const auto rest = afterPrefix(id, prefix);
        if (!rest) continue;
        const auto dash = rest->find('-');
        // "safari-12" has only one number and ends here.
        if (dash == std::string_view::npos) return false;
        // Exactly two pieces: a second dash makes a third piece.
        return isDigitRun(rest->substr(0, dash)) && isDigitRun(rest->substr(dash + 1));
    }
    return false;
}

bool isVSCodeWindow(std::string_view id) {
    const auto rest = afterPrefix(id, "vscode-");
    return rest && isDigitRun(*rest);
}

bool isSpace(std::string_view id) {
    const auto rest = afterPrefix(id, "space-");
    return rest && isDigitRun(*rest);
}

bool isReserved(std::string_view id) { return isBrowserTab(id) || isVSCodeWindow(id) || isSpace(id); }

}  // namespace corvane::RuntimeChromeIDs
