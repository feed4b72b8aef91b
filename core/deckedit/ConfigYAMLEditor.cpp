/*
 * Runs a list of edits over a deck text in order and turns the refusals thrown on the way into a
 * returned failure. The overloads share one run object, which holds the newest text back unindexed
 * until the next edit needs its index. The string overloads therefore never index the text of the
 * last edit, while the in-place overload settles it at the end, because its caller gets the index
 * back too.
 */
#include "core/deckedit/ConfigYAMLEditor.h"

#include "core/deckedit/IndexedText.h"
#include "core/deckedit/TextIndexing.h"
#include "core/deckedit/internal/FinalLineBreak.h"
#include "core/deckedit/internal/StructuralEditSteps.h"

#include <optional>
#include <utility>

namespace corvane {

namespace {

// Turns a returned error into a throw, so that a failed first indexing leaves through the same
// catch clauses as a refused edit.
IndexedText orFailure(std::expected<IndexedText, ConfigYAMLEditError> indexed) {
    if (!indexed) throw std::move(indexed.error());
    return std::move(*indexed);
}

// The edits of one run, each applied to the text the ones before it left. A changed text is
// indexed only when an edit needs its index (or a move its text without the item moved).
class EditRun {
public:
    EditRun(IndexedText& text, TextIndexing& indexing) : text_(text), indexing_(indexing) {}

    void apply(const StructuralEditSteps& steps, const ConfigDocumentEdit& edit) {
        // The step reads line numbers from `text_`, so the text left by the edit before must be
        // indexed first.
        settle();
        // The callback overwrites `text_` with the intermediate text, and the comparison below is
        // made against that. A move that puts an item back where it was still differs from the
        // text without the item, so it is kept and indexed again.
        DeckText edited = steps.applying(edit, text_, [this](DeckText next) -> const IndexedText& {
            reindex(std::move(next));
            return text_;
        });
        // An edit that left the text as it was keeps its index.
        if (edited != text_.text()) pending_ = std::move(edited);
    }

    // The text the edits made.
    DeckText takeText() { return pending_ ? std::move(*pending_) : text_.text(); }

    // Indexes the text the edits made.
    void settle() {
        if (!pending_) return;
        DeckText text = std::move(*pending_);
        // Cleared before the indexing, which may throw: a moved-from text left here would pass for
        // a pending one.
        pending_.reset();
        reindex(std::move(text));
    }

    // Indexes the text the last edit made, which the run gives back.
    void settleLast() {
        // Nothing is pending when there were no edits or the last one changed nothing; the index
        // fits the text already.
        if (!pending_) return;
        DeckText text = std::move(*pending_);
        pending_.reset();
        indexing_.reindexLast(text_, std::move(text));
    }

private:
    void reindex(DeckText text) { indexing_.reindex(text_, std::move(text)); }

    IndexedText& text_;
    TextIndexing& indexing_;
    std::optional<DeckText> pending_;
};

}  // namespace

std::string ConfigYAMLEditor::Failure::describe() const {
    if (const EditRejection* refusal = rejection()) return refusal->message;
    // `reason` holds one of two alternatives, so the pointer is set whenever there is no
    // rejection.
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
    SplicingIndexing indexing;
    return applying(edits, text, root, indexing);
}

std::expected<std::string, ConfigYAMLEditor::Failure> ConfigYAMLEditor::applying(
    const std::vector<ConfigDocumentEdit>& edits, std::string_view text, const yaml::Node& root,
    TextIndexing& indexing) const {
    if (edits.empty()) return std::string(text);
    try {
        const StructuralEditSteps steps;
        const std::optional<FinalLineBreak> missingBreak = FinalLineBreak::missingFrom(text, root);
        IndexedText indexed =
            missingBreak ? missingBreak->indexed(root) : orFailure(IndexedText::make(std::string(text), root));
        EditRun run(indexed, indexing);
        for (const ConfigDocumentEdit& edit : edits) run.apply(steps, edit);
        std::string edited = run.takeText().str();
        return missingBreak ? missingBreak->restored(std::move(edited)) : edited;
    } catch (const EditRejection& rejection) {
        return std::unexpected(Failure{rejection});
    } catch (const ConfigYAMLEditError& error) {
        return std::unexpected(Failure{error});
    }
}

std::expected<bool, ConfigYAMLEditor::Failure> ConfigYAMLEditor::applying(const std::vector<ConfigDocumentEdit>& edits,
                                                                          IndexedText& text,
                                                                          TextIndexing& indexing) const {
    // The run overwrites `text`, so the starting text is kept for the comparison at the end.
    const DeckText original = text.text();
    try {
        const StructuralEditSteps steps;
        EditRun run(text, indexing);
        for (const ConfigDocumentEdit& edit : edits) run.apply(steps, edit);
        run.settleLast();
        // Compares contents, not the number of edits: two edits that undo each other answer false.
        return !text.text().isSameAs(original) && text.text() != original;
    } catch (const EditRejection& rejection) {
        return std::unexpected(Failure{rejection});
    } catch (const ConfigYAMLEditError& error) {
        return std::unexpected(Failure{error});
    }
}

}  // namespace corvane
