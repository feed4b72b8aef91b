/*
 * Pairs a deck text's index with the line ending read from it; every factory passes through one
 * helper that hands on a failed build's error.
 */
#include "core/deckedit/IndexedText.h"

#include <utility>

namespace corvane {

// The parameter hides the member and is already moved from here, so `this->index` is read; it is
// initialized first because it is declared before `lineEnding`.
IndexedText::IndexedText(ConfigYAMLIndex index) : index(std::move(index)), lineEnding(lineEndingOf(this->index)) {}

namespace {

std::expected<IndexedText, ConfigYAMLEditError> indexedFrom(std::expected<ConfigYAMLIndex, ConfigYAMLEditError> index) {
    if (!index) return std::unexpected(std::move(index.error()));
    return IndexedText(std::move(*index));
}

}  // namespace

std::expected<IndexedText, ConfigYAMLEditError> IndexedText::make(std::string text) {
    return indexedFrom(ConfigYAMLIndex::build(std::make_shared<const std::string>(std::move(text))));
}

std::expected<IndexedText, ConfigYAMLEditError> IndexedText::make(const DeckText& text) {
    return indexedFrom(ConfigYAMLIndex::build(text.contiguous()));
}

std::expected<IndexedText, ConfigYAMLEditError> IndexedText::make(std::string text, const yaml::Node& root) {
    return indexedFrom(ConfigYAMLIndex::build(std::make_shared<const std::string>(std::move(text)), root));
}

std::string IndexedText::lineEndingOf(const ConfigYAMLIndex& index) {
    // "a\r\nb" gives "\r", while "a\nb\r\n" gives an empty string.
    return index.lineCount() >= 2 && index.line(0).ends_with('\r') ? "\r" : "";
}

}  // namespace corvane
