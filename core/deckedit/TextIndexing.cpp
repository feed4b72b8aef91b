#include "core/deckedit/TextIndexing.h"

#include "core/deckedit/DeckTextBuffers.h"

#include <utility>

namespace corvane {

void FullIndexing::reindex(IndexedText& indexed, std::string text) {
    auto made = IndexedText::make(std::move(text));
    if (!made) throw std::move(made.error());
    indexed = std::move(*made);
}

void SplicingIndexing::reindex(IndexedText& indexed, std::string text) {
    const std::shared_ptr<const std::string> shared = DeckTextBuffers::share(std::move(text));
    if (indexed.index.splice(shared)) return;
    FullIndexing().reindex(indexed, *shared);
}

}  // namespace corvane
