#pragma once

// Helpers of the structural editor's tests: fixture texts, line-ending variants, and running
// the editor over a text the way the checked write does (with the text's parsed root), checked
// against the editor that parses every text it works on anew.

#include "core/deckedit/ConfigDocumentEdit.h"
#include "core/deckedit/ConfigEditExpanding.h"
#include "core/deckedit/ConfigYAMLEditor.h"
#include "core/deckedit/ConfigYAMLIndex.h"
#include "core/deckedit/TextIndexing.h"
#include "core/editing/EditOperation.h"
#include "core/editing/EditOperationApplier.h"
#include "core/model/Config.h"
#include "core/yaml/Parser.h"
#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

#include <expected>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::editor_test {

// A fixture under tests/fixtures/deckedit/<folder>/.
inline std::string fixture(const std::string& name, const std::string& folder = "editor") {
    std::ifstream file(std::string(CORVANE_FIXTURES_DIR) + "/deckedit/" + folder + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A deck under tests/fixtures/deckedit/layouts/: the layouts where an edit could write another
// deck than intended.
inline std::string layoutFixture(const std::string& name) { return fixture(name, "layouts"); }

// Every "\n" of the text replaced by `lineEnding`.
inline std::string withLineEnding(const std::string& text, const std::string& lineEnding) {
    std::string result;
    result.reserve(text.size() * 2);
    for (char c : text) {
        if (c == '\n') {
            result += lineEnding;
        } else {
            result += c;
        }
    }
    return result;
}

// The text without the line break it ends with, if any.
inline std::string withoutFinalLineBreak(std::string text) {
    if (text.ends_with('\n')) text.pop_back();
    if (text.ends_with('\r')) text.pop_back();
    return text;
}

inline std::expected<std::string, ConfigYAMLEditor::Failure> edited(const std::string& text,
                                                                    const std::vector<ConfigDocumentEdit>& edits) {
    auto document = yaml::parse(text);
    if (!document) {
        ADD_FAILURE() << "test deck does not parse: " << document.error().describe();
        return std::unexpected(ConfigYAMLEditor::Failure{ConfigYAMLEditError::unparseable("test input")});
    }
    auto result = ConfigYAMLEditor().applying(edits, text, (*document)->root());
    // The texts an edit works on after the first are indexed by following the index before
    // them: a full parse of each must give the same.
    FullIndexing full;
    const auto reference = ConfigYAMLEditor().applying(edits, text, (*document)->root(), full);
    EXPECT_TRUE(result == reference) << "followed: " << (result ? *result : result.error().describe())
                                     << "\nparsed anew: " << (reference ? *reference : reference.error().describe());
    return result;
}

inline std::expected<std::string, ConfigYAMLEditor::Failure> edited(const std::string& text,
                                                                    const EditOperation& operation) {
    return edited(text, {ConfigDocumentEdit::client(operation)});
}

// The edited text; a failure fails the test and gives the text unchanged.
inline std::string editedText(const std::string& text, const std::vector<ConfigDocumentEdit>& edits) {
    auto result = edited(text, edits);
    if (!result) {
        ADD_FAILURE() << "edit failed: " << result.error().describe();
        return text;
    }
    return *result;
}

inline std::string editedText(const std::string& text, const EditOperation& operation) {
    return editedText(text, {ConfigDocumentEdit::client(operation)});
}

// The failure of an edit that must fail.
inline ConfigYAMLEditor::Failure failure(const std::string& text, const std::vector<ConfigDocumentEdit>& edits) {
    auto result = edited(text, edits);
    if (result) {
        ADD_FAILURE() << "edit succeeded:\n" << *result;
        return {ConfigYAMLEditError::unparseable("no failure")};
    }
    return result.error();
}

inline ConfigYAMLEditor::Failure failure(const std::string& text, const EditOperation& operation) {
    return failure(text, {ConfigDocumentEdit::client(operation)});
}

// The deck a text decodes to; a failure fails the test and gives an empty deck.
inline Config decodedDeck(const std::string& text) { return coding_test::decodedYAML<Config>(text); }

// The edits of a batch as the checked write makes them: the operations, then each expander's
// edits appended in turn.
inline std::vector<ConfigDocumentEdit> expandedEdits(const Config& deck, const std::vector<EditOperation>& operations,
                                                     const std::vector<const ConfigEditExpanding*>& expanders) {
    std::vector<ConfigDocumentEdit> edits;
    for (const EditOperation& operation : operations) edits.push_back(ConfigDocumentEdit::client(operation));
    for (const ConfigEditExpanding* expander : expanders) {
        auto expansions = expander->expansions(operations, deck);
        if (!expansions) {
            ADD_FAILURE() << "expander refused: " << expansions.error().message;
            continue;
        }
        edits.insert(edits.end(), expansions->begin(), expansions->end());
    }
    return edits;
}

// The deck that the edits intend: the operations applied by the edit operation applier, the
// other edits' stated effects, in order; or the applier's refusal of an operation.
inline std::expected<Config, EditRejection> intendedDeck(Config deck, const std::vector<ConfigDocumentEdit>& edits) {
    for (const ConfigDocumentEdit& edit : edits) {
        if (const EditOperation* operation = edit.clientOperation()) {
            auto pages = EditOperationApplier::apply({*operation}, deck.pages);
            if (!pages) return std::unexpected(pages.error());
            deck.pages = std::move(*pages);
        } else {
            deck = edit.intendedEffect(std::move(deck));
        }
    }
    return deck;
}

// A batch run the way the checked write runs it (`expandedEdits`), written into the text. The
// edited text must decode to the deck that the edits intend; the edited text is returned.
inline std::string expandedAndVerified(const std::string& text, const std::vector<EditOperation>& operations,
                                       const std::vector<const ConfigEditExpanding*>& expanders) {
    const Config original = decodedDeck(text);
    const std::vector<ConfigDocumentEdit> edits = expandedEdits(original, operations, expanders);
    const std::string result = editedText(text, edits);
    const auto expected = intendedDeck(original, edits);
    if (!expected) {
        ADD_FAILURE() << "applier refused: " << expected.error().message;
        return result;
    }
    EXPECT_TRUE(decodedDeck(result) == *expected) << "edited text does not mean the intended deck:\n" << result;
    return result;
}

// The index of a text that must index; fails the test otherwise.
inline ConfigYAMLIndex indexOf(const std::string& text) {
    auto index = ConfigYAMLIndex::build(text);
    EXPECT_TRUE(index.has_value()) << index.error().describe();
    if (!index) throw std::runtime_error(index.error().describe());
    return std::move(*index);
}

inline EditTarget button(std::string id) { return {EditItemKind::button, std::move(id)}; }
inline EditTarget section(std::string id) { return {EditItemKind::section, std::move(id)}; }
inline EditTarget page(std::string id) { return {EditItemKind::page, std::move(id)}; }

inline EditDestination onPage(std::string pageId, std::int64_t index) {
    return {std::move(pageId), std::nullopt, index};
}
inline EditDestination inSection(std::string pageId, std::string sectionId, std::int64_t index) {
    return {std::move(pageId), std::move(sectionId), index};
}
inline EditDestination amongPages(std::int64_t index) { return {std::nullopt, std::nullopt, index}; }

}  // namespace corvane::editor_test
