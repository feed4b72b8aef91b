/*
 * Combines configuration diffs and tells whether one affects the manifest. The combining methods
 * return a new ConfigDiff, leave their inputs untouched and share mergedCounts, so their results
 * never carry an empty count map.
 */
#include "core/services/ConfigDiff.h"

#include "core/codec/Coding.h"
#include "core/services/ConfigDiffEngine.h"

#include <algorithm>

namespace corvane {

template struct codec::RecordCoding<ConfigDiff>;

namespace {

using Counts = std::map<std::string, std::int64_t>;

// `base` with every entry of `overrides` put into it; absent when the result is empty.
std::optional<Counts> mergedCounts(const std::optional<Counts>& base, const std::optional<Counts>& overrides) {
    Counts merged = base.value_or(Counts{});
    if (overrides) {
        // Overrides win per page: {a: 1, b: 2} with {b: 5} gives {a: 1, b: 5}.
        for (const auto& [pageId, count] : *overrides) merged.insert_or_assign(pageId, count);
    }
    if (merged.empty()) return std::nullopt;
    return merged;
}

}  // namespace

bool ConfigDiff::hasManifestAffectingChanges() const {
    return changes && std::ranges::any_of(*changes, ConfigDiffEngine::changeAffectsManifest);
}

ConfigDiff ConfigDiff::mergingPageButtonCounts(const Counts& counts) const {
    return ConfigDiff{schemaVersion, changes, mergedCounts(pageButtonCounts, counts)};
}

ConfigDiff ConfigDiff::merged(const ConfigDiff& other) const {
    std::vector<PathChange> allChanges = changes.value_or(std::vector<PathChange>{});
    // Changes are appended, not folded together, so two changes to one path both stay, with the
    // later one from `other` last.
    if (other.changes) allChanges.insert(allChanges.end(), other.changes->begin(), other.changes->end());
    return ConfigDiff{
        std::max(resolvedSchemaVersion(), other.resolvedSchemaVersion()),
        allChanges.empty() ? std::nullopt : std::optional(std::move(allChanges)),
        mergedCounts(pageButtonCounts, other.pageButtonCounts),
    };
}

}  // namespace corvane
