#include "host/actions/KeystrokeParser.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

namespace corvane::KeystrokeParser {

const std::map<std::string, std::uint16_t, std::less<>>& keyCodeMap() {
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
    if (name == "cmd" || name == "command") return ModifierFlag::command;
    if (name == "shift") return ModifierFlag::shift;
    if (name == "opt" || name == "option" || name == "alt") return ModifierFlag::option;
    if (name == "ctrl" || name == "control") return ModifierFlag::control;
    return std::nullopt;
}

namespace {

// Blanks and tabs around a part go; line breaks stay.
std::string trimmed(const QString& part) {
    qsizetype begin = 0;
    qsizetype end = part.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(part[begin])) ++begin;
    while (end > begin && blank(part[end - 1])) --end;
    return part.mid(begin, end - begin).toStdString();
}

std::vector<std::string> parts(std::string_view combination) {
    const QString lowered = QString::fromUtf8(combination.data(), static_cast<qsizetype>(combination.size())).toLower();
    std::vector<std::string> result;
    for (const QString& piece : lowered.split(QLatin1Char('+'), Qt::SkipEmptyParts)) result.push_back(trimmed(piece));
    return result;
}

}  // namespace

std::expected<KeyCombination, InjectionError> parse(std::string_view combination) {
    const std::vector<std::string> names = parts(combination);
    if (names.empty()) return std::unexpected(InjectionError::invalidKeystroke("empty keystroke string"));

    const std::string& keyName = names.back();
    const auto key = keyCodeMap().find(keyName);
    if (key == keyCodeMap().end())
        return std::unexpected(InjectionError::invalidKeystroke("unknown key '" + keyName + "'"));

    KeyCombination parsed{key->second, 0};
    for (std::size_t index = 0; index + 1 < names.size(); ++index) {
        const auto flag = modifierFlag(names[index]);
        if (!flag) return std::unexpected(InjectionError::invalidKeystroke("unknown modifier '" + names[index] + "'"));
        parsed.flags |= *flag;
    }
    return parsed;
}

}  // namespace corvane::KeystrokeParser
