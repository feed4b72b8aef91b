#include "core/deckedit/ConfigYAMLEditor.h"

#include "core/deckedit/IndexedText.h"
#include "core/deckedit/internal/FinalLineBreak.h"
#include "core/deckedit/internal/StructuralEditSteps.h"

#include <optional>
#include <utility>

namespace corvane {

namespace {

IndexedText orFailure(std::expected<IndexedText, ConfigYAMLEditError> indexed) {
    if (!indexed) throw std::move(indexed.error());
    return std::move(*indexed);
}

}  // namespace

std::string ConfigYAMLEditor::Failure::describe() const {
    if (const EditRejection* refusal = rejection()) return refusal->message;
    return editError()->describe();
}

EditRejection ConfigYAMLEditor::Failure::asRejection() const {
    if (const EditRejection* refusal = rejection()) return *refusal;
    EditRejection refusal = EditRejection::checkFailed(std::nullopt);
    refusal.message += " Reason: " + describe();
    return refusal;
}

std::expected<std::string, ConfigYAMLEditor::Failure> ConfigYAMLEditor::applying(
    const std::vector<ConfigDocumentEdit>& edits, std::string_view text, const yaml::Node& root) const {
    if (edits.empty()) return std::string(text);
    try {
        const StructuralEditSteps steps;
        const std::optional<FinalLineBreak> missingBreak = FinalLineBreak::missingFrom(text, root);
        IndexedText indexed =
            missingBreak ? missingBreak->indexed(root) : orFailure(IndexedText::make(std::string(text), root));
        std::string current = indexed.text;
        for (const ConfigDocumentEdit& edit : edits) {
            // An edit that left the text as it was keeps its index.
            if (current != indexed.text) indexed = orFailure(IndexedText::make(std::move(current)));
            current = steps.applying(edit, indexed);
        }
        return missingBreak ? missingBreak->restored(std::move(current)) : current;
    } catch (const EditRejection& rejection) {
        return std::unexpected(Failure{rejection});
    } catch (const ConfigYAMLEditError& error) {
        return std::unexpected(Failure{error});
    }
}

}  // namespace corvane
