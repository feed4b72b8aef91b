#include "core/deckedit/TextIndexing.h"

#include <utility>

namespace corvane {

void FullIndexing::reindex(IndexedText& indexed, std::string text) {
    auto made = IndexedText::make(std::move(text));
    if (!made) throw std::move(made.error());
    indexed = std::move(*made);
}

}  // namespace corvane
