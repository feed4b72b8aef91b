/*
 * Maps typed characters to key symbols through xkbcommon, with line breaks handled first because
 * CR LF would otherwise become two symbols.
 */
#include "host/platform/keyboard/CharacterSymbols.h"

#include <QtCore/QList>

namespace corvane {

std::optional<std::vector<xkb_keysym_t>> keysymsOfCharacter(const QString& character) {
    if (isLineBreak(character)) return std::vector<xkb_keysym_t>{XKB_KEY_Return};
    std::vector<xkb_keysym_t> keysyms;
    // Surrogate pairs are joined, so an emoji stored as two UTF-16 units gives one symbol.
    for (const char32_t codePoint : character.toUcs4()) {
        keysyms.push_back(xkb_utf32_to_keysym(codePoint));
        if (keysyms.back() == XKB_KEY_NoSymbol) return std::nullopt;
    }
    return keysyms;
}

bool isLineBreak(const QString& character) {
    return character == QStringLiteral("\n") || character == QStringLiteral("\r") ||
           character == QStringLiteral("\r\n");
}

}  // namespace corvane
