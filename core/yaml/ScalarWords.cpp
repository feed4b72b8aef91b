/*
 * Decides which plain texts stand for null, a boolean or a non-finite number by looking them up in
 * small fixed tables. The three boolean queries share one table and differ just in the widest
 * reading they accept. Matching is exact, so a mixed spelling such as "yEs" is in no table and
 * stays text.
 */
#include "core/yaml/ScalarWords.h"

#include <algorithm>
#include <array>

namespace corvane::yaml::ScalarWords {
namespace {

// Ordered from narrowest to widest: boolWord() compares these with >, so the order of the
// enumerators carries meaning.
enum class Reading { core, deck, letter };

struct BoolWord {
    std::string_view text;
    bool value;
    Reading reading;
};

constexpr std::array<BoolWord, 22> boolWords = {{
    {"true", true, Reading::core},   {"True", true, Reading::core},   {"TRUE", true, Reading::core},
    {"false", false, Reading::core}, {"False", false, Reading::core}, {"FALSE", false, Reading::core},
    {"yes", true, Reading::deck},    {"Yes", true, Reading::deck},    {"YES", true, Reading::deck},
    {"no", false, Reading::deck},    {"No", false, Reading::deck},    {"NO", false, Reading::deck},
    {"on", true, Reading::deck},     {"On", true, Reading::deck},     {"ON", true, Reading::deck},
    {"off", false, Reading::deck},   {"Off", false, Reading::deck},   {"OFF", false, Reading::deck},
    {"y", true, Reading::letter},    {"Y", true, Reading::letter},    {"n", false, Reading::letter},
    {"N", false, Reading::letter},
}};

constexpr std::array<std::string_view, 5> nullWords = {"", "~", "null", "Null", "NULL"};
constexpr std::array<std::string_view, 6> nonFiniteWords = {".inf", ".Inf", ".INF", ".nan", ".NaN", ".NAN"};

// The boolean a word names when it is read with `widest` or a narrower reading.
std::optional<bool> boolWord(std::string_view text, Reading widest) {
    auto found = std::ranges::find(boolWords, text, &BoolWord::text);
    // "yes" is found with reading deck: coreBool() gets nothing since deck > core, while
    // deckBool() gets true.
    if (found == boolWords.end() || found->reading > widest) return std::nullopt;
    return found->value;
}

}  // namespace

bool isNull(std::string_view text) { return std::ranges::find(nullWords, text) != nullWords.end(); }

std::optional<bool> coreBool(std::string_view text) { return boolWord(text, Reading::core); }

std::optional<bool> deckBool(std::string_view text) { return boolWord(text, Reading::deck); }

bool isAnyBool(std::string_view text) { return boolWord(text, Reading::letter).has_value(); }

bool isNonFiniteFloat(std::string_view text) {
    // Just one sign is dropped: "-.inf" is looked up as ".inf", but "+-.inf" leaves "-.inf", which
    // is not in the table.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    return std::ranges::find(nonFiniteWords, text) != nonFiniteWords.end();
}

}  // namespace corvane::yaml::ScalarWords
