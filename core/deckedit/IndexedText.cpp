#include "core/deckedit/IndexedText.h"

#include <utility>

namespace corvane {

IndexedText::IndexedText(ConfigYAMLIndex index) : index(std::move(index)), lineEnding(lineEndingOf(this->index)) {}

std::expected<IndexedText, ConfigYAMLEditError> IndexedText::make(std::string text) {
    auto index = ConfigYAMLIndex::build(text);
    if (!index) return std::unexpected(std::move(index.error()));
    return IndexedText(std::move(*index));
}

std::expected<IndexedText, ConfigYAMLEditError> IndexedText::make(std::string text, const yaml::Node& root) {
    auto index = ConfigYAMLIndex::build(std::make_shared<const std::string>(std::move(text)), root);
    if (!index) return std::unexpected(std::move(index.error()));
    return IndexedText(std::move(*index));
}

std::string IndexedText::lineEndingOf(const ConfigYAMLIndex& index) {
    return index.lineCount() >= 2 && index.line(0).ends_with('\r') ? "\r" : "";
}

}  // namespace corvane
