#include "core/model/BrowserTab.h"

#include "core/model/RuntimeChromeIDs.h"

#include <algorithm>
#include <cctype>

namespace corvane {

namespace {

bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Characters that may not appear in a URL reference as written: controls, space and the
// delimiters RFC 3986 excludes. Bytes of non-ASCII characters are let through (IRIs).
bool isForbidden(char c) {
    auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return true;
    return std::string_view("\"<>\\^`{|}").find(c) != std::string_view::npos;
}

// Every character allowed, and every "%" starting an escape of two hex digits.
bool isWellFormed(std::string_view url) {
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (isForbidden(url[i])) return false;
        if (url[i] == '%' && (i + 2 >= url.size() || !isHexDigit(url[i + 1]) || !isHexDigit(url[i + 2]))) {
            return false;
        }
    }
    return true;
}

bool isSchemeText(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front()))) return false;
    return std::ranges::all_of(
        text, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; });
}

// The part of a URL reference after its scheme, or the whole reference when it has none.
// Absent when the reference does not parse: a colon in the first segment that does not
// end a valid scheme.
std::optional<std::string_view> afterScheme(std::string_view url) {
    std::size_t colon = url.find(':');
    std::size_t delimiter = url.find_first_of("/?#");
    if (colon == std::string_view::npos || (delimiter != std::string_view::npos && delimiter < colon)) return url;
    if (!isSchemeText(url.substr(0, colon))) return std::nullopt;
    return url.substr(colon + 1);
}

bool isPort(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// The host of an authority ("user@host:port"), brackets of an IP literal removed.
// Absent when the authority does not parse.
std::optional<std::string_view> hostOfAuthority(std::string_view authority) {
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (authority.starts_with('[')) {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view rest = authority.substr(close + 1);
        if (!rest.empty() && !(rest.front() == ':' && isPort(rest.substr(1)))) return std::nullopt;
        return authority.substr(1, close - 1);
    }
    std::size_t colon = authority.find(':');
    if (colon == std::string_view::npos) return authority;
    if (!isPort(authority.substr(colon + 1))) return std::nullopt;
    return authority.substr(0, colon);
}

// The host component of a URL reference; absent when it does not parse or has no host.
std::optional<std::string_view> hostOf(std::string_view url) {
    if (!isWellFormed(url)) return std::nullopt;
    auto rest = afterScheme(url);
    if (!rest || !rest->starts_with("//")) return std::nullopt;
    rest->remove_prefix(2);
    auto host = hostOfAuthority(rest->substr(0, rest->find_first_of("/?#")));
    if (!host || host->empty()) return std::nullopt;
    return host;
}

}  // namespace

std::string BrowserTab::displayDomain() const {
    auto host = hostOf(url);
    if (!host) return url;
    if (host->starts_with("www.")) host->remove_prefix(4);
    return std::string(*host);
}

std::optional<std::string> BrowserTab::urlHost(std::string_view url) {
    auto host = hostOf(url);
    if (!host) return std::nullopt;
    return std::string(*host);
}

std::string BrowserTab::runtimeID(std::string_view browser, std::int64_t windowIndex, std::int64_t tabIndex) {
    return RuntimeChromeIDs::browserTab(browser, windowIndex, tabIndex);
}

bool BrowserTab::isRuntimeID(std::string_view id) { return RuntimeChromeIDs::isBrowserTab(id); }

}  // namespace corvane
