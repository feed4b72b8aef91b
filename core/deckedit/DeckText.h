#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// The deck text as the deck editor keeps it between edits: a sequence of pieces, each a run of
// whole lines of a shared, immutable buffer. An edit makes its text from the pieces of the text
// before that it left alone and one new buffer of the lines it wrote, so it neither copies nor
// touches the bytes it did not change. A writer writes the pieces as they lie, one after
// another (a gathered write), and compares a file with them the same way; a reader that needs
// the whole text in one piece pays for a copy (str(), joined()).
//
// Lines are the text split at line feeds, as ConfigYAMLIndex counts them: n line feeds make
// n + 1 lines, the last one empty when the text ends with a line feed. A text is immutable: a
// copy shares everything with it, and any thread may read it. Texts of 4 GiB or more are
// refused (std::length_error): where lines start is kept in 32 bits.
class DeckText {
public:
    // The empty text.
    DeckText();
    // The text in one piece, which holds `text` without copying it.
    explicit DeckText(std::shared_ptr<const std::string> text);
    explicit DeckText(std::string text);
    // The same, with where its lines start (0 and each offset after a line feed, in order)
    // found already by the caller.
    DeckText(std::shared_ptr<const std::string> text, std::vector<std::uint32_t> lineStarts);

    static constexpr std::size_t maxSize = 0xffff'ffffU;

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // The last byte; the text must not be empty.
    char back() const;

    int lineCount() const;
    // Line `line`, without its line feed: a view into a buffer of the text, valid as long as the
    // text or a copy of it lives.
    std::string_view line(int line) const;
    // Where line `line` starts in the text.
    std::size_t lineStart(int line) const;
    // The line that holds byte `offset`: the last one that starts at or before it.
    int lineAt(std::size_t offset) const;

    // The bytes in order, as views into the buffers that hold them (what a gathered write
    // writes); valid as long as the text or a copy of it lives. None for the empty text.
    std::vector<std::string_view> pieces() const;
    std::size_t pieceCount() const;
    // Whether the text holds `bytes` from byte `offset` on, read piece by piece (a file read in
    // blocks is compared with it so).
    bool holdsAt(std::size_t offset, std::string_view bytes) const;

    // The whole text in one string: a copy of every byte.
    std::string str() const;
    // The whole text in one string, for a reader that needs it so: its buffer where the text is
    // one buffer whole (wholeBuffer()), else a copy.
    std::shared_ptr<const std::string> contiguous() const;
    // The buffer the text is, when it is one buffer whole: what DeckText(text) was given, or
    // what joined() made. Null otherwise.
    std::shared_ptr<const std::string> wholeBuffer() const;
    // The same text in one piece, its bytes copied into one new buffer: an edit's text after
    // many edits is many pieces, which this joins again, on whichever thread can spare it.
    DeckText joined() const;
    // From this many pieces on, joining them again is worth its copy.
    static constexpr std::size_t joinFrom = 64;

    // A text and its pieces joined (joined()): what a holder of the text may take in its place,
    // the same bytes, without reading them again.
    class Joined;
    static Joined joining(DeckText text);

    // The text with lines [first, end) replaced by `lines` (each without its line feed): the
    // pieces around them are kept, and the new lines are copied into one new buffer.
    DeckText replacingLines(int first, int end, const std::vector<std::string_view>& lines) const;

    // Whether both are the same text, known without reading a byte (one is a copy of the other).
    bool isSameAs(const DeckText& other) const { return pieces_ == other.pieces_; }
    // The number of bytes both texts start with. Bytes that both hold in the same buffer are
    // not read, so comparing a text with an edit of it reads only the bytes around the edit.
    std::size_t commonPrefix(const DeckText& other) const;
    // The number of bytes both texts end with, at most `most`, read as commonPrefix reads.
    std::size_t commonSuffix(const DeckText& other, std::size_t most) const;

    friend bool operator==(const DeckText& a, const DeckText& b);
    friend bool operator==(const DeckText& a, std::string_view b);

private:
    struct Buffer;
    struct Piece;
    struct Pieces;

    explicit DeckText(std::shared_ptr<const Pieces> pieces);
    // The text of the pieces, which lie in order; neighbours in one buffer are joined.
    static DeckText fromPieces(std::vector<Piece> list);

    // The piece that holds line `line` (which must not be the empty line after a final line
    // feed), and the one that holds byte `offset` (below the size).
    std::size_t pieceOfLine(int line) const;
    std::size_t pieceOfByte(std::size_t offset) const;
    // The pieces that hold bytes [from, to), cut at both ends.
    void appendSlice(std::vector<Piece>& to, std::size_t from, std::size_t end) const;

    std::shared_ptr<const Pieces> pieces_;
};

class DeckText::Joined {
public:
    const DeckText& from() const { return from_; }
    const DeckText& text() const { return text_; }

private:
    friend class DeckText;
    Joined(DeckText from, DeckText text) : from_(std::move(from)), text_(std::move(text)) {}

    DeckText from_;
    DeckText text_;
};

}  // namespace corvane
