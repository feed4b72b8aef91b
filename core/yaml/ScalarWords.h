#pragma once

#include <optional>
#include <string_view>

// The plain scalar texts that YAML reads as something other than text: null, the boolean
// words and the special floating-point numbers. The emitter quotes every one of them; the
// record decoders and the free-form reading of the deck read each as what it names.
namespace corvane::yaml::ScalarWords {

// "", "~", "null", "Null", "NULL".
bool isNull(std::string_view text);

// The YAML 1.2 core schema's booleans: true and false, in lower case, capitalised or upper case.
std::optional<bool> coreBool(std::string_view text);

// The booleans decks are written with: the core ones and YAML 1.1's yes/no and on/off, each in
// the same three cases (not the single letters).
std::optional<bool> deckBool(std::string_view text);

// Whether YAML 1.1 reads the text as a boolean: a deck boolean or one of y, Y, n, N.
bool isAnyBool(std::string_view text);

// ".inf", ".nan" and their capitalised and upper-case spellings, ".inf" also with a sign.
bool isNonFiniteFloat(std::string_view text);

}  // namespace corvane::yaml::ScalarWords
