/*
 * Converts pairing details to and from two text forms, a URL and base64-wrapped JSON, and judges
 * their validity and age. URL reading checks the characters first, then cuts the text into views
 * and decodes percent escapes only after each split, so an escaped "&" or "=" stays inside its
 * value. Both readers return an empty optional on failure, and neither calls `isValid`, so a
 * result may still hold an empty host or an impossible port. Timestamps are doubles counted from
 * 2001, shifted by `referenceDateOffset` wherever they meet the clock.
 */
#include "core/model/PairingInfo.h"

#include "core/codec/JSONText.h"
#include "core/codec/JSONValue.h"
#include "core/model/Base64.h"
#include "core/model/ProductInfo.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <map>

namespace corvane {

namespace {

constexpr std::string_view urlScheme = "corvane";
constexpr std::string_view urlHost = "pair";
constexpr double recentSeconds = 3600.0;

// Fixed ASCII ranges do not depend on the C locale and are well defined for negative `char`
// values, so a UTF-8 byte such as 0xC3 never counts as a letter.
bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAsciiAlpha(c) || isAsciiDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

// The caller must have checked `isHexDigit` first: any other character falls through to the last
// line and gives a meaningless number.
unsigned hexValue(char c) {
    if (isAsciiDigit(c)) return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return static_cast<unsigned>(c - 'A' + 10);
}

// ---- Percent-encoding ----

std::string percentEncoded(std::string_view text) {
    constexpr std::string_view hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (isUnreserved(c)) {
            out += c;
            continue;
        }
        // Where `char` is signed, a byte above 0x7F is negative and its shift would give a bad
        // index. As unsigned, 0xC3 splits into 12 and 3 and is written "%C3".
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += hex[byte >> 4];
        out += hex[byte & 0x0F];
    }
    return out;
}

// Expects a text that passed `isWellFormedURL`, so every "%" has two hex digits after it.
std::string percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            // The first digit is the high half: "%2F" gives 2 << 4 | 15 = 47, which is "/". A "+"
            // is not an escape here and stays a plus sign.
            out += static_cast<char>((hexValue(text[i + 1]) << 4) | hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// `U8_NEXT` moves `i` past one character and sets `c` negative on an ill-formed sequence. Escapes
// can spell any byte, so this has to run on decoded text; the encoded form is plain ASCII.
bool isValidUTF8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

// ---- URL reading ----

// Only the characters a URL may hold (RFC 3986), with "%" always starting an escape.
bool isWellFormedURL(std::string_view url) {
    constexpr std::string_view delimiters = ":/?#[]@!$&'()*+,;=";
    for (std::size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        if (c == '%') {
            // The length test comes first so that a cut-off escape is refused without reading past
            // the end: for "%4" at i = 0, i + 2 equals the size, 2.
            if (i + 2 >= url.size() || !isHexDigit(url[i + 1]) || !isHexDigit(url[i + 2])) return false;
            i += 2;
        } else if (!isUnreserved(c) && delimiters.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

bool isScheme(std::string_view text) {
    if (text.empty() || !isAsciiAlpha(text.front())) return false;
    return std::ranges::all_of(
        text, [](char c) { return isAsciiAlpha(c) || isAsciiDigit(c) || c == '+' || c == '-' || c == '.'; });
}

// `scheme` and `query` are views into the URL passed to `parseURL` and must not outlive it. `host`
// owns its text because decoding builds a new string.
struct URLParts {
    std::string_view scheme;
    std::string host;
    std::optional<std::string_view> query;
};

// The host of an authority "[userinfo@]host[:port]"; absent when the port is no digit run.
std::optional<std::string> authorityHost(std::string_view authority) {
    // The last "@" ends the user information, so "a@b@pair" gives the host "pair".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (authority.starts_with('[')) {  // an IP literal: never our host, but still a valid URL
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        const auto rest = authority.substr(close + 1);
        if (!rest.empty() && (rest.front() != ':' || !std::ranges::all_of(rest.substr(1), isAsciiDigit)))
            return std::nullopt;
        return std::string(authority.substr(0, close + 1));
    }
    if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
        // `all_of` is true for an empty range, so "pair:" passes like "pair:80". The port in the
        // authority is checked and then dropped; the pairing port comes from the query.
        if (!std::ranges::all_of(authority.substr(colon + 1), isAsciiDigit)) return std::nullopt;
        authority = authority.substr(0, colon);
    }
    // Decoding after the port is cut off keeps an escaped colon in the host instead of letting it
    // start a port.
    return percentDecoded(authority);
}

std::optional<URLParts> parseURL(std::string_view url) {
    if (!isWellFormedURL(url)) return std::nullopt;
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || !isScheme(url.substr(0, colon))) return std::nullopt;
    URLParts parts{.scheme = url.substr(0, colon), .host = {}, .query = std::nullopt};

    auto rest = url.substr(colon + 1);
    // The fragment goes before the "?" search, since a "?" behind "#" belongs to the fragment and
    // starts no query. Without a "#", `find` gives npos and `substr` keeps everything.
    rest = rest.substr(0, rest.find('#'));
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        parts.query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    if (!rest.starts_with("//")) return std::nullopt;  // no authority, so no host
    rest.remove_prefix(2);
    const auto host = authorityHost(rest.substr(0, rest.find('/')));
    if (!host) return std::nullopt;
    parts.host = *host;
    return parts;
}

// Items with a value, by decoded name. Absent when a decoded name or value is not valid UTF-8
// or when a name with a value occurs twice: the URL is then ambiguous and is refused.
std::optional<std::map<std::string, std::string, std::less<>>> queryValues(std::string_view query) {
    std::map<std::string, std::string, std::less<>> values;
    while (true) {
        const auto ampersand = query.find('&');
        const auto item = query.substr(0, ampersand);
        // Items without "=" are skipped, including the empty ones that "&&" or an empty query
        // produce. Only the first "=" splits, so "name=a=b" has the value "a=b".
        if (const auto equals = item.find('='); equals != std::string_view::npos) {
            auto name = percentDecoded(item.substr(0, equals));
            auto value = percentDecoded(item.substr(equals + 1));
            if (!isValidUTF8(name) || !isValidUTF8(value)) return std::nullopt;
            // `emplace` leaves an existing entry alone and reports false, which is how a repeated
            // name is noticed. Names are compared decoded, so "host" and "%68ost" collide.
            if (!values.emplace(std::move(name), std::move(value)).second) return std::nullopt;
        }
        if (ampersand == std::string_view::npos) break;
        query.remove_prefix(ampersand + 1);
    }
    return values;
}

// An optional "+" or "-", then one or more ASCII digits and nothing else, within 64 bits.
std::optional<std::int64_t> decimalInteger(std::string_view text) {
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) text.remove_prefix(1);
    // Only one sign is removed, so "+-5" fails here on the "-" and a lone "-" fails as empty.
    if (text.empty() || !std::ranges::all_of(text, isAsciiDigit)) return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    constexpr auto maxPositive = static_cast<std::uint64_t>(INT64_MAX);
    if (!negative) {
        if (magnitude > maxPositive) return std::nullopt;
        return static_cast<std::int64_t>(magnitude);
    }
    // The negative range reaches one further: for "-9223372036854775808" the magnitude is 2^63,
    // which is `maxPositive` + 1 and still fits.
    if (magnitude > maxPositive + 1) return std::nullopt;
    return static_cast<std::int64_t>(0 - magnitude);  // two's complement, also for INT64_MIN
}

// The pointer refers into `values` and is valid only while that map lives; `fromURL` copies the
// text into its result. The map's `std::less<>` allows lookup by view without building a string.
const std::string* valueFor(const std::map<std::string, std::string, std::less<>>& values, std::string_view name) {
    const auto found = values.find(name);
    return found == values.end() ? nullptr : &found->second;
}

// ---- JSON form ----

const JSONValue* member(const JSONObject& object, std::string_view key) {
    // An explicit JSON null is treated like a missing key, so the typed readers below return
    // absent for both.
    const JSONValue* value = object.find(key);
    return value && !value->isNull() ? value : nullptr;
}

std::optional<std::int64_t> integerMember(const JSONObject& object, std::string_view key) {
    const JSONValue* value = member(object, key);
    return value ? value->intValue() : std::nullopt;
}

std::optional<std::string> stringMember(const JSONObject& object, std::string_view key) {
    const JSONValue* value = member(object, key);
    if (!value || !value->isString()) return std::nullopt;
    return value->asString();
}

std::optional<double> numberMember(const JSONObject& object, std::string_view key) {
    const JSONValue* value = member(object, key);
    return value ? value->doubleValue() : std::nullopt;
}

}  // namespace

// The clock counts from 1970, so subtracting the offset moves the origin to 2001; earlier times
// come out negative.
double PairingInfo::timestampFrom(Clock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count() - referenceDateOffset;
}

std::optional<PairingInfo::Clock::time_point> PairingInfo::date() const {
    using Seconds = std::chrono::duration<double>;
    // NaN must be stopped here: it fails both comparisons below and would otherwise reach the
    // conversion to integer ticks.
    if (!std::isfinite(timestamp)) return std::nullopt;
    const Seconds sinceEpoch{timestamp + referenceDateOffset};
    // The limits as doubles round up to 2^63 ticks, so stay strictly inside them.
    if (sinceEpoch >= Seconds(Clock::duration::max()) || sinceEpoch <= Seconds(Clock::duration::min()))
        return std::nullopt;
    return Clock::time_point(std::chrono::round<Clock::duration>(sinceEpoch));
}

std::optional<std::string> PairingInfo::toURL() const {
    std::string url;
    url.append(urlScheme).append("://").append(urlHost);
    // Numbers need no escaping, since digits and "-" are unreserved. `host` and `name` do, or an
    // "&" in a name would start a new item.
    url.append("?v=").append(std::to_string(version));
    url.append("&host=").append(percentEncoded(host));
    url.append("&port=").append(std::to_string(port));
    url.append("&name=").append(percentEncoded(name));
    return url;
}

std::optional<PairingInfo> PairingInfo::fromURL(std::string_view url, Clock::time_point now) {
    const auto parts = parseURL(url);
    if (!parts || parts->scheme != urlScheme || parts->host != urlHost || !parts->query) return std::nullopt;
    const auto values = queryValues(*parts->query);
    if (!values) return std::nullopt;

    const std::string* hostValue = valueFor(*values, "host");
    const std::string* portValue = valueFor(*values, "port");
    if (!hostValue || !portValue) return std::nullopt;
    const auto port = decimalInteger(*portValue);
    if (!port) return std::nullopt;

    const std::string* versionValue = valueFor(*values, "v");
    // An unreadable "v" is treated like a missing one and becomes 1 below, whereas an unreadable
    // "port" refuses the whole URL.
    const auto version = versionValue ? decimalInteger(*versionValue) : std::nullopt;
    const std::string* nameValue = valueFor(*values, "name");

    return PairingInfo{
        .version = version.value_or(1),
        .host = *hostValue,
        .port = *port,
        .name = nameValue ? *nameValue : std::string(ProductInfo::displayName),
        .timestamp = timestampFrom(now),
    };
}

std::optional<std::string> PairingInfo::toQRString() const {
    const JSONObject object{
        {"version", JSONValue(static_cast<long long>(version))},
        {"host", JSONValue(host)},
        {"port", JSONValue(static_cast<long long>(port))},
        {"name", JSONValue(name)},
        {"timestamp", JSONValue(timestamp)},
    };
    auto text = toJSONText(JSONValue(object));
    if (!text) return std::nullopt;  // a timestamp that is not finite
    return Base64::encode(*text);
}

std::optional<PairingInfo> PairingInfo::fromQRString(std::string_view text) {
    const auto bytes = Base64::decode(text);
    if (!bytes) return std::nullopt;
    const auto json = parseJSON(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!json || !json->isObject()) return std::nullopt;
    const JSONObject& object = json->asObject();

    auto version = integerMember(object, "version");
    auto host = stringMember(object, "host");
    auto port = integerMember(object, "port");
    auto name = stringMember(object, "name");
    auto timestamp = numberMember(object, "timestamp");
    // All five members are required; unlike `fromURL`, this form has no defaults for version, name
    // or timestamp.
    if (!version || !host || !port || !name || !timestamp) return std::nullopt;
    return PairingInfo{
        .version = *version,
        .host = std::move(*host),
        .port = *port,
        .name = std::move(*name),
        .timestamp = *timestamp,
    };
}

// `port` is a 64-bit integer, so parsed values such as 0, -1 or 70000 arrive here unchanged and
// are rejected.
bool PairingInfo::isValid() const { return !host.empty() && port >= 1 && port <= 65535; }

// The bound is strict: an age of 3599 seconds is recent, 3600 is not. A future timestamp gives a
// negative age and passes.
bool PairingInfo::isRecent(Clock::time_point now) const {
    // Written so that a timestamp that is not a number is never recent.
    return timestampFrom(now) - timestamp < recentSeconds;
}

}  // namespace corvane
