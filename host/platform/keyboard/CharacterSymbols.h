#pragma once

#include <QtCore/QString>

#include <xkbcommon/xkbcommon.h>

#include <optional>
#include <vector>

namespace corvane {

// The key symbols that type a user-perceived character, one per code point (an emoji sequence
// or a letter with a combining accent takes several); a line break (LF, CR or CR LF) is Return,
// not Linefeed. Absent when one of its code points has no symbol.
std::optional<std::vector<xkb_keysym_t>> keysymsOfCharacter(const QString& character);

// Whether the character breaks the line (LF, CR or CR LF).
bool isLineBreak(const QString& character);

}  // namespace corvane
