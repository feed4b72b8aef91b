#pragma once

#include "core/deckedit/DeckText.h"
#include "core/deckedit/IndexedText.h"

#include <utility>

namespace corvane {

// How the structural editor gets the index of a text that an edit made: built anew from the
// text, or followed from the index of the text the edit changed.
class TextIndexing {
public:
    virtual ~TextIndexing() = default;

    // Makes `indexed` the indexed form of `text`, which an edit made of its text. Throws
    // ConfigYAMLEditError when the text cannot be indexed.
    virtual void reindex(IndexedText& indexed, DeckText text) = 0;
    // The same for the text that the last of a run's edits made, which the run gives back.
    virtual void reindexLast(IndexedText& indexed, DeckText text) { reindex(indexed, std::move(text)); }
};

// Parses and indexes every text anew.
class FullIndexing final : public TextIndexing {
public:
    void reindex(IndexedText& indexed, DeckText text) override;
};

// Follows the index of the text an edit changed inside the pages list (ConfigYAMLIndex::splice,
// which then gives what a full build of the text gives) and so parses the pages around the
// change alone; parses and indexes the text anew where only that can tell.
class SplicingIndexing final : public TextIndexing {
public:
    void reindex(IndexedText& indexed, DeckText text) override;
};

}  // namespace corvane
