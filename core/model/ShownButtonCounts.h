#pragma once

#include "core/model/ConfigManifest.h"
#include "core/model/ConfigPage.h"

#include <cstddef>
#include <unordered_map>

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

    // ConfigPage::shownButtonCount() of a page of the deck; counted here for any other page.
    std::size_t of(const ConfigPage& page) const;
    // `deck`'s manifest, its counts taken from these where the decks share pages; the counts
    // are `deck`'s from now on.
    ConfigManifest manifestOf(const Config& deck);

private:
    ConfigPages pages_;
    std::unordered_map<const ConfigPage*, std::size_t> counts_;
};

}  // namespace corvane
