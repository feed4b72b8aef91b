#include "core/model/GraphemeText.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace corvane::GraphemeText {

namespace {

bool isPlainAscii(std::string_view text) {
    // Carriage return and line feed form one character, so "\r" is not one on its own.
    return std::ranges::none_of(text, [](char c) { return static_cast<unsigned char>(c) >= 0x80 || c == '\r'; });
}

// The byte offsets where the first `limit` characters of `text` end (all of them when it has
// fewer), in order.
std::vector<std::size_t> characterEnds(std::string_view text, std::size_t limit) {
    std::vector<std::size_t> ends;
    if (isPlainAscii(text)) {
        ends.resize(std::min(limit, text.size()));
        for (std::size_t i = 0; i < ends.size(); ++i) ends[i] = i + 1;
        return ends;
    }
    UErrorCode status = U_ZERO_ERROR;
    // One iterator per thread: making one costs more than most walks.
    thread_local std::unique_ptr<icu::BreakIterator> walker(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
    if (!walker || U_FAILURE(status)) {
        utext_close(utext);
        // Without ICU's data, code points still count characters, never bytes.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        const auto length = static_cast<std::int32_t>(text.size());
        for (std::int32_t offset = 0; offset < length && ends.size() < limit;) {
            UChar32 c = 0;
            U8_NEXT(bytes, offset, length, c);
            ends.push_back(static_cast<std::size_t>(offset));
        }
        return ends;
    }
    walker->setText(utext, status);
    while (ends.size() < limit) {
        const std::int32_t next = walker->next();
        if (next == icu::BreakIterator::DONE) break;
        ends.push_back(static_cast<std::size_t>(next));
    }
    walker->setText(icu::UnicodeString());  // drops the reference to our UText
    utext_close(utext);
    return ends;
}

}  // namespace

std::size_t characterCount(std::string_view text) {
    if (isPlainAscii(text)) return text.size();
    return characterEnds(text, text.size()).size();
}

std::string_view prefix(std::string_view text, std::size_t count) {
    const std::vector<std::size_t> ends = characterEnds(text, count);
    return text.substr(0, ends.empty() ? 0 : ends.back());
}

std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> found;
    std::size_t start = 0;
    for (const std::size_t end : characterEnds(text, text.size())) {
        found.push_back(text.substr(start, end - start));
        start = end;
    }
    return found;
}

}  // namespace corvane::GraphemeText
