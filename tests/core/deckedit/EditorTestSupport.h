#pragma once

// Helpers of the structural editor's tests: fixture texts, line-ending variants, and running
// the editor over a text the way the checked write does (with the text's parsed root).

#include "core/deckedit/ConfigDocumentEdit.h"
#include "core/deckedit/ConfigYAMLEditor.h"
#include "core/editing/EditOperation.h"
#include "core/yaml/Parser.h"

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
        ADD_FAILURE() << "edit failed: " << result.error().description();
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
