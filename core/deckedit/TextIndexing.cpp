/*
 * Swaps in the edited text's index, by splice where that succeeds, else by a full parse.
 */
#include "core/deckedit/TextIndexing.h"

#include <utility>

namespace corvane {

void FullIndexing::reindex(IndexedText& indexed, DeckText text) {
    auto made = IndexedText::make(text);
    // Thrown before the assignment, so `indexed` keeps its old value.
    if (!made) throw std::move(made.error());
    indexed = std::move(*made);
}

void SplicingIndexing::reindex(IndexedText& indexed, DeckText text) {
    if (indexed.index.splice(text)) return;
    FullIndexing().reindex(indexed, std::move(text));
}

}  // namespace corvane
