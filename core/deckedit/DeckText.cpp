#include "core/deckedit/DeckText.h"

#include "core/deckedit/DeckLines.h"
#include "core/deckedit/DeckTextBuffers.h"
#include "core/model/CommonPrefix.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace corvane {

// An immutable buffer and where its lines start: 0 and each offset after a line feed (its size
// too when it ends with one).
struct DeckText::Buffer {
    std::shared_ptr<const std::string> bytes;
    std::vector<std::uint32_t> lineStarts;
};

// Bytes [begin, end) of a buffer, which start at a line start; all but the text's last piece
// end right after a line feed. Its lines are those that start in it.
struct DeckText::Piece {
    std::shared_ptr<const Buffer> buffer;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    // The buffer's line that starts at `begin`, and the number of lines that start in the piece.
    std::uint32_t firstBufferLine = 0;
    std::uint32_t lines = 0;
    // Where the piece and its first line lie in the text.
    std::size_t textStart = 0;
    int firstLine = 0;

    std::size_t size() const { return end - begin; }
    const char* data() const { return buffer->bytes->data() + begin; }
    std::string_view bytes() const { return {data(), size()}; }
};

struct DeckText::Pieces {
    std::vector<Piece> list;
    std::size_t size = 0;
    int lineCount = 1;
};

namespace {

void requireHeld(std::size_t size) {
    if (size > DeckText::maxSize) throw std::length_error("A deck text of 4 GiB or more");
}

}  // namespace

DeckText::DeckText() : pieces_(std::make_shared<const Pieces>()) {}

DeckText::DeckText(std::string text) : DeckText(std::make_shared<const std::string>(std::move(text))) {}

DeckText::DeckText(std::shared_ptr<const std::string> text)
    : DeckText(text, (requireHeld(text->size()), DeckLines::lineStarts(*text))) {}

DeckText::DeckText(std::shared_ptr<const std::string> text, std::vector<std::uint32_t> lineStarts) {
    requireHeld(text->size());
    std::vector<Piece> list;
    if (!text->empty()) {
        const auto size = static_cast<std::uint32_t>(text->size());
        // A final line feed's empty line starts in no piece.
        const auto lines = static_cast<std::uint32_t>(lineStarts.size()) - (text->back() == '\n' ? 1U : 0U);
        list.push_back(
            {std::make_shared<const Buffer>(Buffer{std::move(text), std::move(lineStarts)}), 0, size, 0, lines, 0, 0});
    }
    pieces_ = fromPieces(std::move(list)).pieces_;
}

DeckText::DeckText(std::shared_ptr<const Pieces> pieces) : pieces_(std::move(pieces)) {}

std::size_t DeckText::size() const { return pieces_->size; }

char DeckText::back() const {
    const Piece& last = pieces_->list.back();
    return last.data()[last.size() - 1];
}

int DeckText::lineCount() const { return pieces_->lineCount; }

std::size_t DeckText::pieceCount() const { return pieces_->list.size(); }

std::size_t DeckText::pieceOfLine(int line) const {
    const std::vector<Piece>& list = pieces_->list;
    const auto after = std::ranges::upper_bound(list, line, {}, &Piece::firstLine);
    return static_cast<std::size_t>(after - list.begin()) - 1;
}

std::size_t DeckText::pieceOfByte(std::size_t offset) const {
    const std::vector<Piece>& list = pieces_->list;
    const auto after = std::ranges::upper_bound(list, offset, {}, &Piece::textStart);
    return static_cast<std::size_t>(after - list.begin()) - 1;
}

std::string_view DeckText::line(int line) const {
    const std::vector<Piece>& list = pieces_->list;
    // The empty line after a final line feed (or of the empty text) lies at the end.
    if (list.empty()) return {};
    if (line == lineCount() - 1 && back() == '\n') return {list.back().data() + list.back().size(), 0};
    const Piece& piece = list[pieceOfLine(line)];
    const std::vector<std::uint32_t>& starts = piece.buffer->lineStarts;
    const std::size_t at = piece.firstBufferLine + static_cast<std::size_t>(line - piece.firstLine);
    const std::uint32_t start = starts[at];
    // Up to the next line's line feed, or to the piece's end where the text's last line ends it.
    const std::uint32_t end = at + 1 < starts.size() && starts[at + 1] <= piece.end ? starts[at + 1] - 1 : piece.end;
    return {piece.buffer->bytes->data() + start, end - start};
}

std::size_t DeckText::lineStart(int line) const {
    if (line == lineCount() - 1 && (size() == 0 || back() == '\n')) return size();
    const Piece& piece = pieces_->list[pieceOfLine(line)];
    const std::size_t at = piece.firstBufferLine + static_cast<std::size_t>(line - piece.firstLine);
    return piece.textStart + (piece.buffer->lineStarts[at] - piece.begin);
}

int DeckText::lineAt(std::size_t offset) const {
    if (offset >= size()) return lineCount() - 1;
    const Piece& piece = pieces_->list[pieceOfByte(offset)];
    const std::vector<std::uint32_t>& starts = piece.buffer->lineStarts;
    const auto inBuffer = static_cast<std::uint32_t>(piece.begin + (offset - piece.textStart));
    const auto after = std::upper_bound(starts.begin() + piece.firstBufferLine, starts.end(), inBuffer);
    return piece.firstLine + static_cast<int>(after - starts.begin() - 1 - piece.firstBufferLine);
}

std::vector<std::string_view> DeckText::pieces() const {
    std::vector<std::string_view> views;
    views.reserve(pieces_->list.size());
    for (const Piece& piece : pieces_->list) views.push_back(piece.bytes());
    return views;
}

bool DeckText::holdsAt(std::size_t offset, std::string_view bytes) const {
    if (offset > size() || bytes.size() > size() - offset) return false;
    if (bytes.empty()) return true;
    const std::vector<Piece>& list = pieces_->list;
    for (std::size_t at = pieceOfByte(offset); !bytes.empty(); ++at) {
        const Piece& piece = list[at];
        const std::size_t from = offset > piece.textStart ? offset - piece.textStart : 0;
        const std::size_t length = std::min(piece.size() - from, bytes.size());
        if (std::memcmp(piece.data() + from, bytes.data(), length) != 0) return false;
        bytes.remove_prefix(length);
    }
    return true;
}

std::string DeckText::str() const {
    std::string text;
    text.reserve(size());
    for (const Piece& piece : pieces_->list) text += piece.bytes();
    return text;
}

std::shared_ptr<const std::string> DeckText::contiguous() const {
    std::shared_ptr<const std::string> whole = wholeBuffer();
    return whole ? whole : std::make_shared<const std::string>(str());
}

std::shared_ptr<const std::string> DeckText::wholeBuffer() const {
    const std::vector<Piece>& list = pieces_->list;
    if (list.size() != 1 || list.front().size() != list.front().buffer->bytes->size()) return nullptr;
    return list.front().buffer->bytes;
}

DeckText DeckText::joined() const {
    if (empty() || wholeBuffer()) return *this;
    // Written into the memory of an earlier text where there is one: filling it is much cheaper
    // than touching new memory.
    std::string text = DeckTextBuffers::take();
    if (text.capacity() < size()) {
        // Room for later texts to grow a little, so that this buffer serves them again.
        text = std::string();
        text.reserve(size() + size() / 256);
    }
    std::vector<std::uint32_t> starts;
    starts.reserve(static_cast<std::size_t>(lineCount()));
    for (const Piece& piece : pieces_->list) {
        const auto shift = static_cast<std::uint32_t>(piece.textStart) - piece.begin;
        const auto first = piece.buffer->lineStarts.begin() + piece.firstBufferLine;
        std::transform(first, first + piece.lines, std::back_inserter(starts),
                       [shift](std::uint32_t start) { return start + shift; });
        text += piece.bytes();
    }
    if (text.empty() || text.back() == '\n') starts.push_back(static_cast<std::uint32_t>(text.size()));
    return DeckText(DeckTextBuffers::share(std::move(text)), std::move(starts));
}

DeckText::Joined DeckText::joining(DeckText text) {
    DeckText joined = text.joined();
    return {std::move(text), std::move(joined)};
}

void DeckText::appendSlice(std::vector<Piece>& to, std::size_t from, std::size_t end) const {
    if (from >= end) return;
    const std::vector<Piece>& list = pieces_->list;
    for (std::size_t at = pieceOfByte(from); at < list.size() && list[at].textStart < end; ++at) {
        Piece piece = list[at];
        const std::size_t pieceEnd = piece.textStart + piece.size();
        if (from > piece.textStart || end < pieceEnd) {
            // Cut at line starts (and at most a final line feed off the end): the lines that start
            // in what is left are found again.
            const std::vector<std::uint32_t>& starts = piece.buffer->lineStarts;
            if (from > piece.textStart) piece.begin += static_cast<std::uint32_t>(from - piece.textStart);
            if (end < pieceEnd) piece.end -= static_cast<std::uint32_t>(pieceEnd - end);
            const auto first = std::lower_bound(starts.begin(), starts.end(), piece.begin);
            piece.firstBufferLine = static_cast<std::uint32_t>(first - starts.begin());
            piece.lines = static_cast<std::uint32_t>(std::lower_bound(first, starts.end(), piece.end) - first);
        }
        to.push_back(std::move(piece));
    }
}

DeckText DeckText::replacingLines(int first, int end, const std::vector<std::string_view>& lines) const {
    if (first == lineCount()) {
        if (lines.empty()) return *this;
        // Lines after the last one follow its line feed: the last line is written again with
        // them, so that every piece but the last still ends with a line feed.
        std::vector<std::string_view> withLast{line(first - 1)};
        withLast.insert(withLast.end(), lines.begin(), lines.end());
        return replacingLines(first - 1, end, withLast);
    }
    const bool linesBefore = first > 0;
    const bool linesAfter = end < lineCount();
    // Joined, the lines before end with the line feed before the new lines or the lines after;
    // with neither following, the text ends without it.
    std::size_t before = lineStart(first);
    if (linesBefore && lines.empty() && !linesAfter) --before;
    std::string written;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) written += '\n';
        written += lines[i];
    }
    if (!lines.empty() && linesAfter) written += '\n';
    requireHeld(before + written.size() + (linesAfter ? size() - lineStart(end) : 0));

    std::vector<Piece> list;
    list.reserve(pieceCount() + 2);
    appendSlice(list, 0, before);
    if (!written.empty()) {
        const auto size = static_cast<std::uint32_t>(written.size());
        std::vector<std::uint32_t> starts = DeckLines::lineStarts(written);
        const auto lineCount = static_cast<std::uint32_t>(starts.size()) - (written.back() == '\n' ? 1U : 0U);
        auto bytes = std::make_shared<const std::string>(std::move(written));
        list.push_back(
            {std::make_shared<const Buffer>(Buffer{std::move(bytes), std::move(starts)}), 0, size, 0, lineCount, 0, 0});
    }
    if (linesAfter) appendSlice(list, lineStart(end), size());

    return fromPieces(std::move(list));
}

DeckText DeckText::fromPieces(std::vector<Piece> list) {
    auto pieces = std::make_shared<Pieces>();
    pieces->list.reserve(list.size());
    int lines = 0;
    for (Piece& piece : list) {
        const std::size_t size = piece.size();
        Piece* last = pieces->list.empty() ? nullptr : &pieces->list.back();
        // Neighbours that lie side by side in one buffer become one piece again (an edit undone).
        if (last && last->buffer == piece.buffer && last->end == piece.begin) {
            last->end = piece.end;
            last->lines += piece.lines;
        } else {
            piece.textStart = pieces->size;
            piece.firstLine = lines;
            pieces->list.push_back(std::move(piece));
        }
        pieces->size += size;
        lines = pieces->list.back().firstLine + static_cast<int>(pieces->list.back().lines);
    }
    // The empty line after a final line feed (or of the empty text) starts in no piece.
    const Piece* last = pieces->list.empty() ? nullptr : &pieces->list.back();
    pieces->lineCount = lines + (!last || last->data()[last->size() - 1] == '\n' ? 1 : 0);
    return DeckText(std::move(pieces));
}

std::size_t DeckText::commonPrefix(const DeckText& other) const {
    if (isSameAs(other)) return size();
    const std::vector<Piece>& a = pieces_->list;
    const std::vector<Piece>& b = other.pieces_->list;
    std::size_t common = 0;
    std::size_t i = 0;
    std::size_t j = 0;
    std::size_t inA = 0;
    std::size_t inB = 0;
    while (i < a.size() && j < b.size()) {
        const char* x = a[i].data() + inA;
        const char* y = b[j].data() + inB;
        const std::size_t length = std::min(a[i].size() - inA, b[j].size() - inB);
        // The same bytes of one buffer are equal unread.
        if (x != y) {
            const std::size_t same = corvane::commonPrefix({x, length}, {y, length});
            if (same < length) return common + same;
        }
        common += length;
        inA += length;
        inB += length;
        if (inA == a[i].size()) ++i, inA = 0;
        if (inB == b[j].size()) ++j, inB = 0;
    }
    return common;
}

std::size_t DeckText::commonSuffix(const DeckText& other, std::size_t most) const {
    most = std::min({most, size(), other.size()});
    if (isSameAs(other)) return most;
    const std::vector<Piece>& a = pieces_->list;
    const std::vector<Piece>& b = other.pieces_->list;
    std::size_t common = 0;
    // Pieces from the end, and the bytes of each not yet compared (counted from its start).
    std::size_t i = a.size();
    std::size_t j = b.size();
    std::size_t leftInA = 0;
    std::size_t leftInB = 0;
    while (common < most) {
        if (leftInA == 0) leftInA = a[--i].size();
        if (leftInB == 0) leftInB = b[--j].size();
        const std::size_t length = std::min({leftInA, leftInB, most - common});
        const char* x = a[i].data() + leftInA - length;
        const char* y = b[j].data() + leftInB - length;
        if (x != y) {
            const std::size_t same = corvane::commonSuffix({x, length}, {y, length});
            if (same < length) return common + same;
        }
        common += length;
        leftInA -= length;
        leftInB -= length;
    }
    return common;
}

bool operator==(const DeckText& a, const DeckText& b) { return a.size() == b.size() && a.commonPrefix(b) == a.size(); }

bool operator==(const DeckText& a, std::string_view b) { return a.size() == b.size() && a.holdsAt(0, b); }

}  // namespace corvane
