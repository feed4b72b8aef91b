/*
 * Builds a sparse table of multi-byte characters in one pass, then answers lookups from it. Each
 * entry holds the running total of extra bytes, so a byte offset is the character index plus the
 * total of the last entry before it. Lookups move a shared mutable cursor even through const
 * methods, so concurrent calls on one converter need outside locking.
 */
#include "core/yaml/internal/MarkConverter.h"

#include "core/yaml/UTF8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace corvane::yaml {

namespace {

// Index of the first byte at or after `from` that is not ASCII, or text.size().
std::size_t nextNonAscii(std::string_view text, std::size_t from) {
    // A byte's top bit is clear exactly when it is ASCII, so one mask checks eight bytes in either
    // byte order; the byte loop then finds the exact position.
    constexpr std::uint64_t highBits = 0x8080808080808080ULL;
    std::size_t at = from;
    while (at + 8 <= text.size()) {
        std::uint64_t block;
        std::memcpy(&block, text.data() + at, sizeof block);
        if ((block & highBits) != 0) break;
        at += 8;
    }
    while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
    return at;
}

}  // namespace

MarkConverter::MarkConverter(std::string_view text) : bomLength_(UTF8::byteOrderMarkLength(text)) {
    const std::string_view body = text.substr(bomLength_);
    std::size_t extraBytes = 0;
    for (std::size_t at = nextNonAscii(body, 0); at < body.size(); at = nextNonAscii(body, at)) {
        // libyaml refuses ill-formed text, so an ill-formed subpart only needs a consistent count.
        const int length = UTF8::sequenceLength(body, at);
        const std::size_t bytes = static_cast<std::size_t>(length < 0 ? -length : length);
        // Uses the total before this character is added. In "aé😀", é gets index 1 and total 1; 😀
        // at byte 3 gets index 2 and total 4.
        const std::size_t index = at - extraBytes;
        extraBytes += bytes - 1;
        if (bytes > 1) wideCharacters_.push_back({index, extraBytes});
        at += bytes;
    }
}

std::size_t MarkConverter::seekExtraBytesBefore(std::size_t characterIndex) const {
    auto isBefore = [characterIndex](const WideCharacter& wide) { return wide.index < characterIndex; };
    const std::size_t count = wideCharacters_.size();
    if (cursor_ > 0 && !isBefore(wideCharacters_[cursor_ - 1])) {
        // Behind the last lookup: search the part before it.
        auto first = wideCharacters_.begin();
        cursor_ = static_cast<std::size_t>(std::partition_point(first, first + cursor_, isBefore) - first);
    } else {
        // Near marks cost a short walk; a far jump is binary searched, which works because indexes
        // rise strictly.
        constexpr std::size_t walkLimit = 8;
        std::size_t steps = 0;
        while (cursor_ < count && isBefore(wideCharacters_[cursor_]) && steps++ < walkLimit) ++cursor_;
        if (cursor_ < count && isBefore(wideCharacters_[cursor_])) {
            auto first = wideCharacters_.begin();
            cursor_ = static_cast<std::size_t>(std::partition_point(first + cursor_, wideCharacters_.end(), isBefore) -
                                               first);
        }
    }
    return cursor_ == 0 ? 0 : wideCharacters_[cursor_ - 1].extraBytesThrough;
}

}  // namespace corvane::yaml
