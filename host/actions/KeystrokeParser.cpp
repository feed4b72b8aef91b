/*
 * Turns text such as "cmd+shift+k" into a virtual key code and a mask of modifier flags. The whole
 * text is lower-cased first, then cut at the '+' signs and trimmed; parse looks up the last part
 * as the key and the parts before it as modifiers. The first name it cannot find ends the parse
 * with an error that quotes the name. The only state is the constant key table, built on first
 * use.
 */
#include "host/actions/KeystrokeParser.h"

#include <QtCore/QString>

#include <algorithm>
#include <vector>

namespace corvane::KeystrokeParser {

const std::map<std::string, std::uint16_t, std::less<>>& keyCodeMap() {
    // Names must be added in lower case, because parse lowers its input before the lookup, and
    // without a '+', which always separates parts. Several names may share one code, as "return"
    // and "enter" share 36, so a code does not lead back to a single name.
    static const std::map<std::string, std::uint16_t, std::less<>> map = {
        // Letters
        {"a", 0},
        {"s", 1},
        {"d", 2},
        {"f", 3},
        {"h", 4},
        {"g", 5},
        {"z", 6},
        {"x", 7},
        {"c", 8},
        {"v", 9},
        {"b", 11},
        {"q", 12},
        {"w", 13},
        {"e", 14},
        {"r", 15},
        {"y", 16},
        {"t", 17},
        {"o", 31},
        {"u", 32},
        {"i", 34},
        {"p", 35},
        {"l", 37},
        {"j", 38},
        {"k", 40},
        {"n", 45},
        {"m", 46},
        // Digits
        {"1", 18},
        {"2", 19},
        {"3", 20},
        {"4", 21},
        {"5", 23},
        {"6", 22},
        {"7", 26},
        {"8", 28},
        {"9", 25},
        {"0", 29},
        // Punctuation
        {"minus", 27},
        {"-", 27},
        {"equals", 24},
        {"=", 24},
        {"leftbracket", 33},
        {"[", 33},
        {"rightbracket", 30},
        {"]", 30},
        {"backslash", 42},
        {"\\", 42},
        {"semicolon", 41},
        {";", 41},
        {"quote", 39},
        {"'", 39},
        {"comma", 43},
        {",", 43},
        {"period", 47},
        {".", 47},
        {"slash", 44},
        {"/", 44},
        {"grave", 50},
        {"`", 50},
        // Editing and navigation
        {"space", 49},
        {"return", 36},
        {"enter", 36},
        {"tab", 48},
        {"delete", 51},
        {"backspace", 51},
        {"forwarddelete", 117},
        {"escape", 53},
        {"esc", 53},
        {"left", 123},
        {"right", 124},
        {"down", 125},
        {"up", 126},
        {"home", 115},
        {"end", 119},
        {"pageup", 116},
        {"pagedown", 121},
        // Function keys
        {"f1", 122},
        {"f2", 120},
        {"f3", 99},
        {"f4", 118},
        {"f5", 96},
        {"f6", 97},
        {"f7", 98},
        {"f8", 100},
        {"f9", 101},
        {"f10", 109},
        {"f11", 103},
        {"f12", 111},
    };
    return map;
}

std::optional<std::uint64_t> modifierFlag(std::string_view name) {
    // The comparison is exact, so "Cmd" finds nothing here; parse passes names that are already
    // lowered. Aliases give the same flag.
    if (name == "cmd" || name == "command") return ModifierFlag::command;
    if (name == "shift") return ModifierFlag::shift;
    if (name == "opt" || name == "option" || name == "alt") return ModifierFlag::option;
    if (name == "ctrl" || name == "control") return ModifierFlag::control;
    return std::nullopt;
}

namespace {

// Lower-cased as Qt lowers text. Every key and modifier name is ASCII, and so is nearly every
// combination: those are lowered byte by byte, without a trip through UTF-16.
std::string lowered(std::string_view text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would pass
    // for ASCII.
    const bool ascii = std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
    std::string result(text);
    // Only A to Z change, so digits, punctuation and '+' keep their bytes and the later split sees
    // them as typed.
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// Blanks and tabs around a part go; line breaks stay.
std::string trimmed(std::string_view part) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!part.empty() && blank(part.front())) part.remove_prefix(1);
    while (!part.empty() && blank(part.back())) part.remove_suffix(1);
    return std::string(part);
}

// The parts between the '+' signs, lower-cased and trimmed; empty ones are left out before
// trimming, so a part of blanks stays as an empty name.
std::vector<std::string> parts(std::string_view combination) {
    // The views below point into this string, so it has to live as long as the loop; trimmed
    // returns strings of its own, which may leave the function.
    const std::string text = lowered(combination);
    std::vector<std::string> result;
    std::string_view rest(text);
    // "cmd++k" yields "cmd", an empty piece and "k"; the empty one is dropped and two names
    // remain. "cmd+" yields just "cmd", which parse then takes for the key and refuses.
    while (!rest.empty()) {
        const std::size_t plus = rest.find('+');
        // Without a further '+', plus is npos and the piece runs to the end of the text.
        const std::string_view piece = rest.substr(0, plus);
        if (!piece.empty()) result.push_back(trimmed(piece));
        if (plus == std::string_view::npos) break;
        rest.remove_prefix(plus + 1);
    }
    return result;
}

}  // namespace

std::expected<KeyCombination, InjectionError> parse(std::string_view combination) {
    const std::vector<std::string> names = parts(combination);
    // Reached for an empty text or one made of '+' signs alone. A single blank gives one empty
    // name instead and is refused below as an unknown key.
    if (names.empty()) return std::unexpected(InjectionError::invalidKeystroke("empty keystroke string"));

    const std::string& keyName = names.back();
    // The key is checked before the modifiers, so "foo+bar" reports 'bar', not 'foo'.
    const auto key = keyCodeMap().find(keyName);
    if (key == keyCodeMap().end())
        return std::unexpected(InjectionError::invalidKeystroke("unknown key '" + keyName + "'"));

    KeyCombination parsed{key->second, 0};
    // Stops before the last name, which is the key. A key on its own skips the loop and keeps the
    // flags at 0.
    for (std::size_t index = 0; index + 1 < names.size(); ++index) {
        const auto flag = modifierFlag(names[index]);
        if (!flag) return std::unexpected(InjectionError::invalidKeystroke("unknown modifier '" + names[index] + "'"));
        // Flags are combined with OR, so order and repetition do not matter: "cmd+command+k"
        // equals "cmd+k".
        parsed.flags |= *flag;
    }
    return parsed;
}

}  // namespace corvane::KeystrokeParser
