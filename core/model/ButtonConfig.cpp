/*
 * Turns the raw optional texts and numbers a button was decoded with into settings ready to use,
 * and merges partial updates into them. Choice settings go through parsedOr(), which swaps an
 * absent or unknown text for a fallback. The accessors compute their result anew on each call, so
 * a change made by apply() shows in the next read. Cycle lookups run from currentCycleState()
 * through cycleState() to wrappedCycleIndex(), and faviconURL() builds on resolvedAction() and
 * hostOfURL(). The icon cache is the one piece of state the buttons share here.
 */
#include "core/model/ButtonConfig.h"

#include "core/codec/Coding.h"
#include "core/model/ButtonUpdate.h"
#include "core/model/IconValidationCache.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cmath>
#include <utility>

namespace corvane {

// Pairs with the extern template declaration in the header: files that include it do not
// instantiate this coding themselves, so linking depends on this definition.
template struct codec::RecordCoding<ButtonConfig>;

// Compares the stored fields, not the resolved ones: a button without an action differs from one
// whose action is "inject", though both resolve alike.
bool ButtonConfig::operator==(const ButtonConfig&) const = default;
namespace {

// The case a stored text names, or `fallback` when it is absent or names none.
template <class E>
E parsedOr(const SharedOptional<std::string>& text, E fallback) {
    if (!text) return fallback;
    // The match is case-sensitive, so "Circle" names no shape and ends at the fallback.
    return codec::enumFromRawText<E>(*text).value_or(fallback);
}

std::string upperCased(const std::string& text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    // The root locale keeps the result independent of the device language; under Turkish rules "i"
    // would become a dotted capital and "patch" would no longer match "PATCH"-style names.
    unicode.toUpper(icu::Locale::getRoot());
    std::string result;
    // toUTF8String appends, so the result has to start out empty.
    unicode.toUTF8String(result);
    return result;
}

// ---- URL host extraction

bool isSchemeCharacter(char c, bool first) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) return letter;
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool isValidScheme(std::string_view scheme) {
    // Without this check the loop would accept an empty scheme, as in "://example.com".
    if (scheme.empty()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (!isSchemeCharacter(scheme[i], i == 0)) return false;
    }
    return true;
}

// Spaces and control characters make a text no URL.
bool hasForbiddenCharacter(std::string_view text) {
    // Unsigned bytes matter: where char is signed, the UTF-8 bytes from 0x80 up would be negative
    // and count as control characters.
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7F) return true;
    }
    return false;
}

// True for an empty text as well, so hostOfURL() accepts a colon with no port after it.
bool isDigits(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The host of an absolute URL "scheme://[userinfo@]host[:port][/…][?…][#…]", as written;
// absent when the text is no such URL or its host is empty.
std::optional<std::string> hostOfURL(std::string_view text) {
    if (hasForbiddenCharacter(text)) return std::nullopt;
    std::size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos || !isValidScheme(text.substr(0, schemeEnd))) return std::nullopt;

    std::string_view authority = text.substr(schemeEnd + 3);
    // This cut comes before the search for "@", so an "@" in a path is not taken for the end of
    // the user info. Without a delimiter the whole remainder is kept.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

    std::string_view host = authority;
    // An IPv6 host contains colons itself, so brackets are handled before the port split:
    // "[::1]:8080" leaves ":8080" as rest and "::1" as host.
    if (host.starts_with('[')) {
        std::size_t close = host.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && !(rest.front() == ':' && isDigits(rest.substr(1)))) return std::nullopt;
        host = host.substr(1, close - 1);
    } else if (std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
        if (!isDigits(host.substr(colon + 1))) return std::nullopt;
        host = host.substr(0, colon);
    }
    if (host.empty()) return std::nullopt;
    return std::string(host);
}

// Percent-encodes everything but ASCII letters, digits and "-._~:[]" for a query value.
std::string percentEncodedQueryValue(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || c == ':' || c == '[' || c == ']';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // Each byte is encoded on its own, high half first: "ü" is C3 BC in UTF-8 and becomes
            // "%C3%BC". The unsigned type keeps both indexes within 0 to 15.
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    return out;
}

Color colorOrStandardBlue(const std::string& hex) { return Color::fromHex(hex).value_or(Color::standardBlue()); }

}  // namespace

ButtonConfig ButtonConfig::synthetic(std::string id, std::string label, std::optional<std::string> action,
                                     std::optional<std::string> prompt) {
    ButtonConfig button;
    button.id = std::move(id);
    button.label = std::move(label);
    button.icon = "circle";
    button.action = std::move(action);
    button.prompt = std::move(prompt);
    return button;
}

IconValidationCache& ButtonConfig::iconValidationCache() {
    // Built on the first call; C++ guarantees that concurrent first calls construct it once.
    static IconValidationCache cache;
    return cache;
}

// ---- Resolved settings

ButtonAction ButtonConfig::resolvedAction() const { return parsedOr(action, ButtonAction::inject); }

ButtonAnimation ButtonConfig::resolvedAnimation() const { return parsedOr(animation, ButtonAnimation::none); }

ButtonRepeat ButtonConfig::resolvedRepeat() const { return parsedOr(animationRepeat, ButtonRepeat::once); }

// The fallback comes from the caller here instead of being fixed.
ButtonShape ButtonConfig::resolvedShape(ButtonShape defaultShape) const { return parsedOr(shape, defaultShape); }

URLMatchMode ButtonConfig::resolvedURLMatchMode() const { return parsedOr(urlMatch, URLMatchMode::contains); }

ShortcutTarget ButtonConfig::resolvedTarget() const { return parsedOr(target, ShortcutTarget::phone); }

// Has no fallback: an absent or unknown name stays absent, so the caller can tell that no system
// action was named.
std::optional<SystemAction> ButtonConfig::resolvedSystemAction() const {
    if (!systemAction) return std::nullopt;
    return codec::enumFromRawText<SystemAction>(*systemAction);
}

ChainErrorPolicy ButtonConfig::resolvedChainErrorPolicy() const { return parsedOr(onError, ChainErrorPolicy::stop); }

ButtonConfig::AIOutput ButtonConfig::resolvedOutput() const { return parsedOr(output, AIOutput::speak); }

std::optional<std::string> ButtonConfig::resolvedKeystroke() const {
    if (keystroke && !keystroke->empty()) return keystroke;
    return std::nullopt;
}

std::string ButtonConfig::resolvedHTTPMethod() const { return httpMethod ? upperCased(*httpMethod) : "GET"; }

std::int64_t ButtonConfig::resolvedTimeoutSeconds() const {
    // A value out of range is replaced by the default, not clamped: 300 stays 300, while 0 and 500
    // both give 30.
    if (timeoutSeconds && *timeoutSeconds >= 1 && *timeoutSeconds <= maxTimeoutSeconds) return *timeoutSeconds;
    return defaultTimeoutSeconds;
}

std::int64_t ButtonConfig::resolvedConfirmTimeout() const { return confirmTimeout.value_or(defaultConfirmTimeout); }

std::int64_t ButtonConfig::resolvedCount() const { return count.value_or(0); }

std::int64_t ButtonConfig::resolvedCycleIndex() const { return cycleIndex.value_or(0); }

std::vector<ChainStep> ButtonConfig::resolvedSteps() const { return steps.value_or(std::vector<ChainStep>{}); }

std::vector<std::string> ButtonConfig::resolvedContext() const {
    // Only an absent list becomes {"app"}; a list that is present but empty stays empty.
    return context.value_or(std::vector<std::string>{"app"});
}

std::optional<std::string> ButtonConfig::resolvedVoice() const { return voice; }

std::optional<double> ButtonConfig::resolvedSilenceTimeout() const {
    if (!silenceTimeout) return defaultSilenceTimeout;
    double value = *silenceTimeout;
    // Tested before the range, because -1 lies outside it and would otherwise end at the default.
    // So -1 means no timeout, 2 stays 2, and 0.2 or 20 gives 1.5.
    if (value == -1) return std::nullopt;
    if (value >= minSilenceTimeout && value <= maxSilenceTimeout) return value;
    return defaultSilenceTimeout;  // NaN lands here too
}

bool ButtonConfig::resolvedAuto() const { return auto_.value_or(false); }

bool ButtonConfig::resolvedSpeakdown() const { return speakdown.value_or(false); }

bool ButtonConfig::isChecked() const { return checked.value_or(false); }

// Visibility and enabling default to true, unlike the other flags, so only an explicit false hides
// or disables a button.
bool ButtonConfig::isVisible() const { return visible.value_or(true); }

bool ButtonConfig::isEnabled() const { return enabled.value_or(true); }

bool ButtonConfig::requiresConfirm() const { return confirm.value_or(false); }

bool ButtonConfig::isValidIcon() const { return iconValidationCache().isKnownSymbol(icon); }

std::string ButtonConfig::resolvedIcon() const { return isValidIcon() ? icon : std::string(fallbackIcon); }

Color ButtonConfig::resolvedColor() const {
    // A present colour wins even when it cannot be read; only an absent one defers to the group.
    if (color) return colorOrStandardBlue(*color);
    if (groupColor) return colorOrStandardBlue(*groupColor);
    return Color::standardBlue();
}

// Unlike resolvedColor(), an unreadable group colour is reported as absent rather than shown as
// blue.
std::optional<Color> ButtonConfig::resolvedGroupColor() const {
    if (!groupColor) return std::nullopt;
    return Color::fromHex(*groupColor);
}

std::optional<std::string> ButtonConfig::faviconURL() const {
    if (resolvedAction() != ButtonAction::switchTab || !url) return std::nullopt;
    // hostOfURL() needs a scheme, so a bare "example.com/a" is completed first; its host
    // "example.com" then becomes the domain parameter.
    std::string address = url->starts_with("http") ? *url : "https://" + *url;
    std::optional<std::string> host = hostOfURL(address);
    if (!host) return std::nullopt;
    std::string favicon(faviconServiceURL);
    favicon.append("?domain=").append(percentEncodedQueryValue(*host));
    favicon.append("&sz=").append(faviconSize);
    return favicon;
}

// ---- State updates

void ButtonConfig::apply(const ButtonUpdate& update) {
    // Each test asks whether the update carries the field, so a carried false is stored too. An
    // update cannot make a field absent again.
    if (update.checked) checked = update.checked;
    if (update.color) color = update.color;
    if (update.label) label = *update.label;
    if (update.icon) icon = *update.icon;
    if (update.visible) visible = update.visible;
    if (update.enabled) enabled = update.enabled;
    if (update.count) count = update.count;
    if (update.cycleIndex) cycleIndex = update.cycleIndex;
}

std::optional<std::int64_t> ButtonConfig::wrappedCycleIndex(std::int64_t index) const {
    // Ruling out an empty list also prevents a division by zero below.
    if (!states || states->empty()) return std::nullopt;
    auto n = static_cast<std::int64_t>(states->size());
    // The remainder in C++ takes the sign of the dividend, hence the second step. With three
    // states, -1 gives -1, then 2, and 2 is the result; 4 gives 1.
    return (index % n + n) % n;
}

std::optional<CycleState> ButtonConfig::cycleState(std::int64_t index) const {
    std::optional<std::int64_t> wrapped = wrappedCycleIndex(index);
    if (!wrapped) return std::nullopt;
    // A wrapped index exists only when there are states, so both the dereference and the position
    // are valid.
    return (*states)[static_cast<std::size_t>(*wrapped)];
}

std::optional<CycleState> ButtonConfig::currentCycleState() const { return cycleState(resolvedCycleIndex()); }

}  // namespace corvane
