#include "host/platform/text/GraphemeText.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

namespace corvane::GraphemeText {

namespace {

bool isPlainAscii(std::string_view text) {
    // Carriage return and line feed form one cluster, so "\r" is not a character on its own.
    return std::ranges::none_of(text, [](char c) { return static_cast<unsigned char>(c) >= 0x80 || c == '\r'; });
}

// Walks the cluster boundaries of `text` and returns the byte offset after `limit` clusters
// (or the text's end), setting `counted` to the clusters passed.
std::size_t walk(std::string_view text, std::size_t limit, std::size_t& counted) {
    counted = 0;
    if (isPlainAscii(text)) {
        counted = std::min(limit, text.size());
        return counted;
    }
    UErrorCode status = U_ZERO_ERROR;
    thread_local std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
    if (!characters || U_FAILURE(status)) {
        utext_close(utext);
        // Without ICU's data, code points still count characters, never bytes.
        std::size_t offset = 0;
        while (offset < text.size() && counted < limit) {
            ++offset;
            while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) ++offset;
            ++counted;
        }
        return offset;
    }
    characters->setText(utext, status);
    std::size_t offset = 0;
    while (counted < limit) {
        const std::int32_t next = characters->next();
        if (next == icu::BreakIterator::DONE) break;
        offset = static_cast<std::size_t>(next);
        ++counted;
    }
    characters->setText(icu::UnicodeString());  // drops the reference to our UText
    utext_close(utext);
    return offset;
}

}  // namespace

std::size_t characterCount(std::string_view text) {
    std::size_t counted = 0;
    walk(text, text.size(), counted);
    return counted;
}

std::string_view prefix(std::string_view text, std::size_t count) {
    std::size_t counted = 0;
    return text.substr(0, walk(text, count, counted));
}

}  // namespace corvane::GraphemeText
