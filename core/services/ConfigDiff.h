#pragma once

#include "core/codec/Coding.h"
#include "core/codec/EnumCoding.h"
#include "core/codec/JSONValue.h"
#include "core/codec/Record.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// The kind of one change of a configuration diff.
enum class PathOp { add, remove, replace };

template <>
struct codec::EnumTraits<PathOp> {
    static constexpr std::string_view typeName = "PathOp";
    static constexpr std::array cases = {std::pair{PathOp::add, std::string_view("add")},
                                         std::pair{PathOp::remove, std::string_view("remove")},
                                         std::pair{PathOp::replace, std::string_view("replace")}};
};

// One change: a JSON Pointer into the deck's canonical tree and, for add and replace, the new
// value there.
struct PathChange {
    PathOp op = PathOp::replace;
    std::string path{};
    std::optional<JSONValue> value{};

    bool operator==(const PathChange&) const = default;
};

// The changes between two decks that phones apply instead of reloading the whole deck (see
// ConfigDiffEngine::diff), plus the new visible button counts of pages, which the
// configuration service merges in.
struct ConfigDiff {
    static constexpr std::int64_t currentSchemaVersion = 1;
    // Diffs with more changes than this are replaced by a whole-deck publication.
    static constexpr std::size_t fullReloadThreshold = 30;

    std::optional<std::int64_t> schemaVersion{};
    // In the order the engine produced them; absent rather than empty.
    std::optional<std::vector<PathChange>> changes{};
    // Page id → visible button count.
    std::optional<std::map<std::string, std::int64_t>> pageButtonCounts{};

    bool operator==(const ConfigDiff&) const = default;

    // Schema version 1, no changes, no counts.
    static ConfigDiff empty() { return ConfigDiff{currentSchemaVersion, std::nullopt, std::nullopt}; }

    std::int64_t resolvedSchemaVersion() const { return schemaVersion.value_or(currentSchemaVersion); }
    bool hasTreeChanges() const { return changes && !changes->empty(); }
    bool hasChanges() const { return hasTreeChanges() || (pageButtonCounts && !pageButtonCounts->empty()); }
    bool requiresFullReload() const { return changes && changes->size() > fullReloadThreshold; }
    // Whether any change touches what the manifest shows (ConfigDiffEngine::changeAffectsManifest).
    bool hasManifestAffectingChanges() const;

    // A copy with `counts` put into pageButtonCounts (the given value wins); an empty result
    // map stays absent. Version and changes are kept as they are.
    ConfigDiff mergingPageButtonCounts(const std::map<std::string, std::int64_t>& counts) const;
    // This diff followed by `other`: the larger resolved version, the changes of both in
    // order, the counts of both with `other` winning.
    ConfigDiff merged(const ConfigDiff& other) const;
};

template <>
struct codec::Record<PathChange> {
    static constexpr auto fields =
        codec::fields(codec::required("op", &PathChange::op), codec::required("path", &PathChange::path),
                      codec::optional("value", &PathChange::value));
};

template <>
struct codec::Record<ConfigDiff> {
    static constexpr auto fields = codec::fields(codec::optional("schemaVersion", &ConfigDiff::schemaVersion),
                                                 codec::optional("changes", &ConfigDiff::changes),
                                                 codec::optional("pageButtonCounts", &ConfigDiff::pageButtonCounts));
};

// Compiled once, in ConfigDiff.cpp.
extern template struct codec::RecordCoding<ConfigDiff>;

}  // namespace corvane
