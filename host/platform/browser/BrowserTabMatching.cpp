/*
 * Reduces patterns and tab addresses to comparable text and compares them in one of three modes.
 * The two sides are normalized differently, so each must go through its own function before
 * matches().
 */
#include "host/platform/browser/BrowserTabMatching.h"

#include <QtCore/QString>

namespace corvane::BrowserTabMatching {

namespace {

std::string lowerCased(std::string_view text) {
    // Goes through QString so that letters beyond ASCII are lowered too.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
}

void removeEvery(std::string& text, std::string_view part) {
    // The search goes on from the point of removal, so a part formed by the joined ends is not
    // removed.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

void dropTrailingSlash(std::string& text) {
    if (text.ends_with('/')) text.pop_back();
}

}  // namespace

std::string normalizePattern(std::string_view pattern) {
    std::string normalized(pattern);
    removeEvery(normalized, "https://");
    removeEvery(normalized, "http://");
    dropTrailingSlash(normalized);
    return lowerCased(normalized);
}

std::string normalizeTabAddress(std::string_view address) {
    if (address.starts_with("https://")) address.remove_prefix(8);
    else if (address.starts_with("http://")) address.remove_prefix(7);
    // find gives npos when the mark is absent, which keeps the whole text. Without its scheme,
    // "h/a/?q#f" becomes "h/a/" and then "h/a".
    address = address.substr(0, address.find('?'));
    address = address.substr(0, address.find('#'));
    std::string normalized(address);
    dropTrailingSlash(normalized);
    return normalized;
}

bool matches(std::string_view normalizedAddress, std::string_view pattern, URLMatchMode matchMode) {
    const std::string address = lowerCased(normalizedAddress);
    // An empty pattern matches every address under startsWith and contains, but only an empty one
    // under exact.
    const std::string wanted = lowerCased(pattern);
    switch (matchMode) {
        case URLMatchMode::exact: return address == wanted;
        case URLMatchMode::startsWith: return address.starts_with(wanted);
        case URLMatchMode::contains: break;
    }
    return address.find(wanted) != std::string::npos;
}

}  // namespace corvane::BrowserTabMatching
