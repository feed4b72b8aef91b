#pragma once

#include "core/deckedit/ConfigYAMLEditError.h"
#include "core/deckedit/ConfigYAMLIndex.h"
#include "core/deckedit/DeckText.h"
#include "core/yaml/Node.h"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The deck text carried with its index and its line ending, as the editor passes it around.
// Lines the editor writes get `lineEnding` appended and are joined with line feeds, so a deck
// written with CR LF line ends keeps them.
struct IndexedText {
    ConfigYAMLIndex index;
    // "\r" when the text has at least two lines and its first line ends with a carriage
    // return; otherwise empty. Only the first line decides.
    std::string lineEnding;

    explicit IndexedText(ConfigYAMLIndex index);

    // The text, as the index holds it.
    const DeckText& text() const { return index.text(); }

    // Parses and indexes the text.
    static std::expected<IndexedText, ConfigYAMLEditError> make(std::string text);
    // The same for a text in pieces, which the parse reads in one piece (a copy, unless it is
    // one buffer whole).
    static std::expected<IndexedText, ConfigYAMLEditError> make(const DeckText& text);
    // Indexes the text with its already parsed root node.
    static std::expected<IndexedText, ConfigYAMLEditError> make(std::string text, const yaml::Node& root);

    static std::string lineEndingOf(const ConfigYAMLIndex& index);
};

}  // namespace corvane
