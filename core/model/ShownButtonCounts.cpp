/*
 * Counts the shown buttons of a deck's pages, reusing an earlier count wherever the very same page
 * object, judged by its address, appears again. The constructor derives a new deck's counts from
 * the previous ones; manifestOf and advance then put the result in place of this object, so the
 * next call compares against the deck of this one.
 */
#include "core/model/ShownButtonCounts.h"

#include "core/model/Config.h"

#include <unordered_map>
#include <utility>

namespace corvane {

ShownButtonCounts::ShownButtonCounts(const Config& deck, const ShownButtonCounts& earlier) : pages_(deck.pages) {
    const ConfigPages& pages = pages_;
    counts_.reserve(pages.size());
    // Pages that moved are found by address, through an index made at the first of them.
    std::unordered_map<const ConfigPage*, std::size_t> earlierIndexes;
    for (std::size_t index = 0; index < pages.size(); ++index) {
        const ConfigPage& page = pages[index];
        const ConfigPages& earlierPages = earlier.pages_;
        if (index < earlierPages.size() && &earlierPages[index] == &page) {
            counts_.push_back(earlier.counts_[index]);
            continue;
        }
        // A page in place of one with its id was replaced, not moved: it is counted without
        // indexing every earlier page to look for it.
        if (index < earlierPages.size() && earlierPages[index].id == page.id) {
            counts_.push_back(page.shownButtonCount());
            continue;
        }
        // Built at most once unless the earlier deck has no pages, in which case every lookup
        // misses and the page is counted.
        if (earlierIndexes.empty()) {
            earlierIndexes.reserve(earlierPages.size());
            for (std::size_t at = 0; at < earlierPages.size(); ++at) earlierIndexes.emplace(&earlierPages[at], at);
        }
        const auto found = earlierIndexes.find(&page);
        counts_.push_back(found != earlierIndexes.end() ? earlier.counts_[found->second] : page.shownButtonCount());
    }
}

std::size_t ShownButtonCounts::of(std::size_t index, const ConfigPage& page) const {
    const ConfigPages& pages = pages_;
    return index < pages.size() && &pages[index] == &page ? counts_[index] : page.shownButtonCount();
}

ConfigManifest ShownButtonCounts::manifestOf(const Config& deck) {
    *this = ShownButtonCounts(deck, *this);
    return deck.buildManifest(*this);
}

std::map<std::string, std::int64_t> ShownButtonCounts::advance(ConfigManifest& manifest, const Config& deck) {
    ShownButtonCounts next(deck, *this);
    // The indexes found here are used on the manifest's pages too, so a manifest of another length
    // is rebuilt whole.
    const std::optional<std::vector<std::size_t>> replaced =
        manifest.pages.size() == pages_.size() ? pagesReplacedInPlace(next) : std::nullopt;
    std::map<std::string, std::int64_t> changes;
    if (!replaced) {
        ConfigManifest rebuilt = deck.buildManifest(next);
        changes = rebuilt.buttonCountChanges(manifest);
        manifest = std::move(rebuilt);
    } else {
        ConfigManifest updated = deck.manifestSettings();
        updated.pages = std::move(manifest.pages);
        const ConfigPages& pages = next.pages_;
        for (const std::size_t index : *replaced) {
            PageManifest& header = updated.pages[index];
            const auto count = static_cast<std::int64_t>(next.counts_[index]);
            // The header still holds the old count here, so compare before overwriting it. A page
            // going from 4 shown buttons to 6 reports 6; one replaced with its count unchanged
            // gets a new header but no entry.
            if (count != header.buttonCount) changes.emplace(header.id, count);
            header = PageManifest::of(pages[index], next.counts_[index]);
        }
        manifest = std::move(updated);
    }
    *this = std::move(next);
    return changes;
}

std::optional<std::vector<std::size_t>> ShownButtonCounts::pagesReplacedInPlace(const ShownButtonCounts& next) const {
    const ConfigPages& before = pages_;
    const ConfigPages& after = next.pages_;
    if (before.size() != after.size()) return std::nullopt;
    std::vector<std::size_t> replaced;
    for (std::size_t index = 0; index < after.size(); ++index) {
        if (&before[index] == &after[index]) continue;
        // With pages a, b, c, replacing only b gives the list {1}, while swapping b and c gives
        // nullopt. An empty list means that every page is shared.
        if (before[index].id != after[index].id) return std::nullopt;
        replaced.push_back(index);
    }
    return replaced;
}

}  // namespace corvane
