#pragma once

#include "core/yaml/Node.h"

#include <yaml.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace corvane::yaml {

// Turns libyaml's marks into ours. libyaml counts lines and columns from 0 and its index
// counts characters after a leading byte-order mark; a Mark counts lines and columns from 1
// and its offset in bytes from the very start of the text. The byte offset comes from a
// sparse table of the non-ASCII characters, so ASCII text costs a single scan.
class MarkConverter {
public:
    explicit MarkConverter(std::string_view text);

    // Bytes of the leading UTF-8 byte-order mark (0 or 3); libyaml sees the text after it.
    std::size_t byteOrderMarkLength() const { return bomLength_; }

    Mark convert(const yaml_mark_t& mark) const { return {mark.line + 1, mark.column + 1, byteOffset(mark.index)}; }

    // Byte offset (byte-order mark included) of the character with libyaml's index.
    std::size_t byteOffset(std::size_t characterIndex) const {
        if (wideCharacters_.empty()) return bomLength_ + characterIndex;
        return bomLength_ + characterIndex + extraBytesBefore(characterIndex);
    }

private:
    // A character of more than one byte: its index and the extra bytes of all such
    // characters up to and including it.
    struct WideCharacter {
        std::size_t index;
        std::size_t extraBytesThrough;
    };

    // Extra bytes of the wide characters before the given index.
    std::size_t extraBytesBefore(std::size_t characterIndex) const {
        const bool afterCursor = cursor_ == 0 || wideCharacters_[cursor_ - 1].index < characterIndex;
        const bool beforeNext = cursor_ == wideCharacters_.size() || wideCharacters_[cursor_].index >= characterIndex;
        if (afterCursor && beforeNext) return cursor_ == 0 ? 0 : wideCharacters_[cursor_ - 1].extraBytesThrough;
        return seekExtraBytesBefore(characterIndex);
    }
    std::size_t seekExtraBytesBefore(std::size_t characterIndex) const;

    std::size_t bomLength_ = 0;
    std::vector<WideCharacter> wideCharacters_;
    // Marks arrive mostly in text order: the number of wide characters before the last
    // index asked for, so the next lookup usually walks a step or two.
    mutable std::size_t cursor_ = 0;
};

}  // namespace corvane::yaml
