#pragma once

#include "core/deckedit/ConfigDocumentEdit.h"
#include "core/deckedit/ConfigYAMLBlockEmitter.h"
#include "core/deckedit/ConfigYAMLIndex.h"
#include "core/deckedit/DeckText.h"
#include "core/deckedit/IndexedText.h"
#include "core/deckedit/internal/EditedLines.h"
#include "core/editing/EditDestination.h"
#include "core/editing/EditItem.h"
#include "core/editing/EditTarget.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace corvane {

// The structural editor's work on one document edit: insert, delete and move of pages,
// sections and buttons here, field updates (ItemFieldUpdate) and top-level settings blocks
// (TopLevelBlockSteps) through the dispatch. Every step reads the text's index, works on its
// lines and returns the new text.
//
// Failures are thrown: EditRejection for an edit that does not fit the deck,
// ConfigYAMLEditError for a layout the editor cannot change (also from the index and the
// block emitter). ConfigYAMLEditor turns them into its result.
class StructuralEditSteps {
public:
    using Item = ConfigYAMLIndex::Item;
    using Collection = ConfigYAMLIndex::Collection;
    // Makes the editor's current text the one given, indexed, and returns it. A step that
    // calls it reads nothing of the text it was given afterwards: that may be the one replaced.
    using Reindexing = std::function<const IndexedText&(DeckText text)>;

    // One edit applied to one version of the text. A move takes the item out, has the text
    // without it indexed and puts the item in there.
    DeckText applying(const ConfigDocumentEdit& edit, const IndexedText& text, const Reindexing& reindexed) const;

    // The index item of the target; `targetMissing` when the deck has none (always for a
    // chrome row).
    static const Item& located(const EditTarget& target, const ConfigYAMLIndex& index);

    // The emitter's lines, or its refusal thrown.
    template <class T>
    static T emitted(ConfigYAMLBlockEmitter::Result<T> result) {
        if (!result) throw std::move(result.error());
        return std::move(*result);
    }

private:
    // Where a new or moved item starts, and the column of its "- ".
    struct InsertionPlace {
        int line = 0;
        int dashColumn = 0;
    };

    DeckText applyingClient(const EditOperation& operation, const IndexedText& text, const Reindexing& reindexed) const;
    DeckText inserting(const EditItem& item, const EditDestination& destination, const IndexedText& text) const;
    EditedLines removing(const Item& item, const IndexedText& text) const;
    DeckText moving(const EditTarget& target, const EditDestination& destination, const IndexedText& text,
                    const Reindexing& reindexed) const;

    static const Collection& destinationCollection(EditItemKind kind, const std::string& itemId,
                                                   const EditDestination& destination, const ConfigYAMLIndex& index);
    static const Collection& children(const Item& item, const ConfigYAMLIndex& index);
    static InsertionPlace insertionPlace(std::int64_t position, const Collection& collection,
                                         const std::string& itemId);
    static DeckText splicing(EditedLines::Lines block, const IndexedText& text, int line, const Collection& collection);

    // The list's key line without, or again with, "[]" after its colon.
    static std::string blockListKeyLine(const Collection& collection, const EditedLines& lines);
    static std::string emptyListKeyLine(const Collection& collection, const EditedLines& lines);
    static std::size_t keyColon(const Collection& collection, const EditedLines& lines);

    ConfigYAMLBlockEmitter emitter;
};

}  // namespace corvane
