#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// A text given as the pieces it lies in, in order, which neither a write nor a comparison with a
// file needs joined: a gathered write writes them as they lie (writeAll), and a file read a
// block at a time is compared with them where they lie (holdsAt). The pieces are views: what
// they view outlives this.
class TextPieces {
public:
    // A text in one piece.
    TextPieces(std::string_view whole);
    TextPieces(const std::string& whole) : TextPieces(std::string_view(whole)) {}
    TextPieces(const char* whole) : TextPieces(std::string_view(whole)) {}
    explicit TextPieces(std::vector<std::string_view> pieces);

    const std::vector<std::string_view>& pieces() const { return pieces_; }
    std::size_t size() const { return starts_.back(); }
    // Whether the text holds `block` from byte `offset` on.
    bool holdsAt(std::size_t offset, std::string_view block) const;
    // Whether the text is exactly `bytes`.
    bool operator==(std::string_view bytes) const { return bytes.size() == size() && holdsAt(0, bytes); }

private:
    std::vector<std::string_view> pieces_;
    // Where each piece starts, and the size last.
    std::vector<std::size_t> starts_;
};

}  // namespace corvane
