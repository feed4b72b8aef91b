#pragma once

#include "host/discovery/BeadsIssue.h"
#include "host/discovery/ToolProvider.h"

#include <QtCore/QString>

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Lists the issues of a project tracked with beads (the entry's `projectDir` holds a
// ".beads" folder) in three groups, ready to work, in progress and blocked, each issue with a
// work prompt: the task, its context, its dependencies and child issues, and the commands
// that start and close it. The issues come from `bd list --json`; when bd cannot deliver
// them, from the tracker's issue file ".beads/issues.jsonl" (closed issues left out).
//
// It keeps nothing between calls. A bd run is bounded by `runTimeout`; a run that times out
// counts as failed, and the issue file is read instead.
class BeadsProvider final : public ToolProvider {
public:
    static constexpr std::string_view type = "beads";
    static constexpr std::chrono::milliseconds defaultRunTimeout{std::chrono::seconds{30}};
    // Longer descriptions are cut to this many characters (and "…") in an item.
    static constexpr std::size_t descriptionLimit = 200;

    explicit BeadsProvider(std::chrono::milliseconds runTimeout = defaultRunTimeout);

    std::string_view providerType() const override { return type; }
    std::string displayName() const override;
    std::string defaultIcon() const override;
    std::string defaultColor() const override;
    std::optional<std::string> defaultSortOrder() const override;
    std::map<std::string, GroupDefaults> groupDefaults() const override;
    std::vector<std::string> defaultGroupOrder() const override;

    DiscoveryPage discover(const ProviderConfig& config) override;

    // The marker of a priority: red, orange, yellow and blue circles for 0 to 3, else white.
    static std::string priorityEmoji(std::int64_t priority);

private:
    std::optional<std::vector<BeadsIssue>> loadViaCliCommand(const QString& folder) const;
    static std::optional<std::vector<BeadsIssue>> loadFromJSONL(const QString& file);

    std::chrono::milliseconds runTimeout_;
};

}  // namespace corvane
