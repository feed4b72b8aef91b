#pragma once

#include "core/model/ConfigManifest.h"
#include "core/model/ConfigPage.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

struct Config;

// The shown-button counts of one deck's pages, kept from one manifest to the next: counting
// walks every button of a page, and a deck made from the one before shares with it every page
// it left alone, so only the pages it changed are counted again. The pages are held while
// their counts are kept, so an address names the same page for as long.
class ShownButtonCounts {
public:
    ShownButtonCounts() = default;
    // The counts of `deck`'s pages, taken from `earlier` for the pages the two decks share.
    ShownButtonCounts(const Config& deck, const ShownButtonCounts& earlier);

    // ConfigPage::shownButtonCount() of `page`, the deck's page at `index`: kept when the deck
    // these counts are of has that very page there, counted otherwise.
    std::size_t of(std::size_t index, const ConfigPage& page) const;
    // `deck`'s manifest, its counts taken from these where the decks share pages; the counts
    // are `deck`'s from now on.
    ConfigManifest manifestOf(const Config& deck);
    // Makes `manifest`, the manifest of the deck these counts are of, `deck`'s manifest, and
    // gives what ConfigManifest::buttonCountChanges gives between the two. When both decks list
    // the same pages in the same order, only the headers of the pages `deck` does not share
    // with the other are built again. The counts are `deck`'s from now on.
    std::map<std::string, std::int64_t> advance(ConfigManifest& manifest, const Config& deck);

private:
    // The indexes of `deck`'s pages that this deck does not share at the same place, when
    // both list the same page ids in the same order; absent otherwise.
    std::optional<std::vector<std::size_t>> pagesReplacedInPlace(const ShownButtonCounts& next) const;

    ConfigPages pages_;
    // By page index.
    std::vector<std::size_t> counts_;
};

}  // namespace corvane
