/*
 * Compares a text held in several pieces with a block of bytes, without joining the pieces. The
 * constructor records the offset where each piece starts, and holdsAt uses these offsets to find
 * its first piece, then walks on from there.
 */
#include "host/platform/files/TextPieces.h"

#include <algorithm>
#include <utility>

namespace corvane {

TextPieces::TextPieces(std::string_view whole) : TextPieces(std::vector<std::string_view>{whole}) {}

TextPieces::TextPieces(std::vector<std::string_view> pieces) : pieces_(std::move(pieces)) {
    // Without empty pieces the starts strictly increase, so each offset inside the text belongs to
    // one piece.
    std::erase_if(pieces_, [](std::string_view piece) { return piece.empty(); });
    starts_.reserve(pieces_.size() + 1);
    std::size_t at = 0;
    for (std::string_view piece : pieces_) {
        starts_.push_back(at);
        at += piece.size();
    }
    starts_.push_back(at);
}

bool TextPieces::holdsAt(std::size_t offset, std::string_view block) const {
    // Subtracting, rather than adding offset and block size, cannot overflow.
    if (offset > size() || block.size() > size() - offset) return false;
    // The piece that holds `offset`: the last one that starts at or before it.
    auto piece =
        static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end() - 1, offset) - starts_.begin()) - 1;
    // With pieces "abc" and "de", block "cd" at offset 2 matches "c" in the first, then "d" at
    // offset 3 in the second.
    while (!block.empty()) {
        const std::string_view held = pieces_[piece].substr(offset - starts_[piece]);
        const std::size_t compared = std::min(held.size(), block.size());
        if (held.substr(0, compared) != block.substr(0, compared)) return false;
        block.remove_prefix(compared);
        offset += compared;
        ++piece;
    }
    return true;
}

}  // namespace corvane
