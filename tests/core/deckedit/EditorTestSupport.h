#pragma once

// Helpers of the structural editor's tests: fixture texts, line-ending variants, and running
// the editor over a text the way the checked write does (with the text's parsed root).

#include "core/deckedit/ConfigDocumentEdit.h"
#include "core/deckedit/ConfigEditExpanding.h"
#include "core/deckedit/ConfigYAMLEditor.h"
#include "core/editing/EditOperation.h"
#include "core/editing/EditOperationApplier.h"
#include "core/model/Config.h"
#include "core/yaml/Parser.h"
#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

#include <expected>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace corvane::editor_test {

inline std::string fixture(const std::string& name) {
    std::ifstream file(std::string(CORVANE_FIXTURES_DIR) + "/deckedit/editor/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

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

inline std::expected<std::string, ConfigYAMLEditor::Failure> edited(const std::string& text,
                                                                    const std::vector<ConfigDocumentEdit>& edits) {
    auto document = yaml::parse(text);
    if (!document) {
        ADD_FAILURE() << "test deck does not parse: " << document.error().describe();
        return std::unexpected(ConfigYAMLEditor::Failure{ConfigYAMLEditError::unparseable("test input")});
    }
    return ConfigYAMLEditor().applying(edits, text, (*document)->root());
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

// A batch run the way the checked write runs it: the operations, then each expander's edits
// appended in turn, written into the text. The edited text must decode to the deck that the
// operations and the edits' stated effects give; the edited text is returned.
inline std::string expandedAndVerified(const std::string& text, const std::vector<EditOperation>& operations,
                                       const std::vector<const ConfigEditExpanding*>& expanders) {
    const Config original = decodedDeck(text);
    std::vector<ConfigDocumentEdit> edits;
    for (const EditOperation& operation : operations) edits.push_back(ConfigDocumentEdit::client(operation));
    for (const ConfigEditExpanding* expander : expanders) {
        auto expansions = expander->expansions(operations, original);
        if (!expansions) {
            ADD_FAILURE() << "expander refused: " << expansions.error().message;
            return text;
        }
        edits.insert(edits.end(), expansions->begin(), expansions->end());
    }
    const std::string result = editedText(text, edits);

    Config expected = original;
    for (const ConfigDocumentEdit& edit : edits) {
        if (const EditOperation* operation = edit.clientOperation()) {
            auto pages = EditOperationApplier::apply({*operation}, expected.pages);
            if (!pages) {
                ADD_FAILURE() << "applier refused: " << pages.error().message;
                return result;
            }
            expected.pages = std::move(*pages);
        } else {
            expected = edit.intendedEffect(std::move(expected));
        }
    }
    EXPECT_TRUE(decodedDeck(result) == expected) << "edited text does not mean the intended deck:\n" << result;
    return result;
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
