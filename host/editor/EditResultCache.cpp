#include "host/editor/EditResultCache.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace corvane {

namespace {

// Headers that compare equal may still be written differently where they hold numbers: 0.0 and
// -0.0 are equal and written "0.0" and "-0.0". Of a header's values only its triggers' are
// numbers, so these are compared bit for bit on top.
static_assert(std::remove_cvref_t<decltype(codec::Record<PageManifest>::fields)>::size == 10,
              "a page header has a new field: if it holds a number, compare it bit for bit below");
static_assert(std::remove_cvref_t<decltype(codec::Record<Trigger>::fields)>::size == 13,
              "a trigger has a new field: if it is a number, compare it bit for bit below");

bool sameBits(const std::optional<double>& a, const std::optional<double>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || std::bit_cast<std::uint64_t>(*a) == std::bit_cast<std::uint64_t>(*b);
}

// Whether the two headers give the same answer to a phone.
bool identical(const PageManifest& a, const PageManifest& b) {
    if (!(a == b)) return false;
    if (!a.triggers) return true;
    return std::ranges::equal(*a.triggers, *b.triggers, [](const Trigger& x, const Trigger& y) {
        return sameBits(x.lat, y.lat) && sameBits(x.lng, y.lng) && sameBits(x.radius, y.radius) &&
               sameBits(x.proximity, y.proximity);
    });
}

static_assert(std::remove_cvref_t<decltype(codec::Record<ConfigManifest>::fields)>::size == 15,
              "the manifest has a new field: copy it below");

// `result` without its manifest's page headers, which are kept apart: copying them all only to
// share most would cost as much as the headers themselves. Nor is its text kept, which would
// cost the whole manifest again for each outcome: a replay writes its answer anew.
ApplyEditsResult withoutHeaders(const ApplyEditsResult& result) {
    const ConfigManifest& manifest = result.manifest;
    ConfigManifest settings;
    settings.version = manifest.version;
    settings.server = manifest.server;
    settings.grid = manifest.grid;
    settings.injection = manifest.injection;
    settings.background = manifest.background;
    settings.ui = manifest.ui;
    settings.ai = manifest.ai;
    settings.nav = manifest.nav;
    settings.titleBar = manifest.titleBar;
    settings.dock = manifest.dock;
    settings.tabs = manifest.tabs;
    settings.vscode = manifest.vscode;
    settings.spaces = manifest.spaces;
    settings.sectionOrder = manifest.sectionOrder;
    return ApplyEditsResult{
        .changed = result.changed, .pages = result.pages, .manifest = std::move(settings), .text = nullptr};
}

}  // namespace

std::optional<EditResultCache::Outcome> EditResultCache::outcome(const std::string& editId) const {
    const auto found = outcomes_.find(editId);
    if (found == outcomes_.end()) return std::nullopt;
    const Kept& kept = found->second;
    Outcome outcome = kept.outcome;
    if (outcome && kept.headers) {
        std::vector<PageManifest>& pages = outcome->manifest.pages;
        pages.reserve(kept.headers->size());
        for (const auto& header : *kept.headers) pages.push_back(*header);
    }
    return outcome;
}

void EditResultCache::record(const Outcome& outcome, const std::string& editId) {
    Kept kept{.outcome = outcome ? Outcome(withoutHeaders(*outcome)) : outcome, .headers = nullptr};
    if (outcome) kept.headers = share(outcome->manifest.pages);
    if (auto [entry, inserted] = outcomes_.insert_or_assign(editId, std::move(kept)); !inserted) {
        std::erase(order_, editId);
    }
    order_.push_back(editId);
    while (order_.size() > capacity_) {
        outcomes_.erase(order_.front());
        order_.pop_front();
    }
}

EditResultCache::Headers EditResultCache::share(const std::vector<PageManifest>& pages) {
    static const std::vector<std::shared_ptr<const PageManifest>> none;
    const auto& earlier = latest_ ? *latest_ : none;
    // By id, for the pages that are not where they were (built only when one is met).
    std::optional<std::unordered_map<std::string_view, const std::shared_ptr<const PageManifest>*>> earlierById;
    std::vector<std::shared_ptr<const PageManifest>> headers;
    headers.reserve(pages.size());
    bool allInPlace = latest_ && pages.size() == earlier.size();
    for (std::size_t index = 0; index < pages.size(); ++index) {
        const PageManifest& page = pages[index];
        const std::shared_ptr<const PageManifest>* candidate = nullptr;
        if (index < earlier.size() && earlier[index]->id == page.id) {
            candidate = &earlier[index];
        } else {
            if (!earlierById) {
                earlierById.emplace();
                for (const auto& header : earlier) earlierById->try_emplace(header->id, &header);
            }
            if (const auto found = earlierById->find(page.id); found != earlierById->end()) candidate = found->second;
        }
        if (candidate && identical(**candidate, page)) {
            headers.push_back(*candidate);
            allInPlace = allInPlace && candidate == &earlier[index];
        } else {
            headers.push_back(std::make_shared<const PageManifest>(page));
            allInPlace = false;
        }
    }
    if (!allInPlace)
        latest_ = std::make_shared<const std::vector<std::shared_ptr<const PageManifest>>>(std::move(headers));
    return latest_;
}

}  // namespace corvane
