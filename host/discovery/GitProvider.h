#pragma once

#include "host/discovery/ToolProvider.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Reads a local git working copy (the entry's `projectDir`) with the git command-line tool
// and offers four groups, each item with a ready prompt for a coding agent: the ten most
// recently committed branches (the current one first), a summary of the working-tree
// changes (and of what is staged), the last ten commits and the stashes.
//
// It keeps nothing between calls. Every git run is bounded by `runTimeout`; a run that fails
// or times out only empties the groups that need it.
class GitProvider final : public ToolProvider {
public:
    static constexpr std::string_view type = "git";
    static constexpr std::chrono::milliseconds defaultRunTimeout{std::chrono::seconds{10}};

    explicit GitProvider(std::chrono::milliseconds runTimeout = defaultRunTimeout);

    std::string_view providerType() const override { return type; }
    std::string displayName() const override;
    std::string defaultIcon() const override;
    std::string defaultColor() const override;
    std::optional<std::string> defaultSortOrder() const override;
    std::map<std::string, GroupDefaults> groupDefaults() const override;
    std::vector<std::string> defaultGroupOrder() const override;

    DiscoveryPage discover(const ProviderConfig& config) override;

private:
    // git's trimmed output, or nothing when it cannot run, fails, times out or prints
    // something that is not UTF-8. The status keeps its lines' leading columns.
    std::optional<std::string> git(const QStringList& arguments, const QString& folder,
                                   bool keepLeadingSpace = false) const;

    std::vector<DiscoveredItem> discoverBranches(const QString& folder) const;
    std::vector<DiscoveredItem> discoverChanges(const QString& folder) const;
    std::vector<DiscoveredItem> discoverCommits(const QString& folder) const;
    std::vector<DiscoveredItem> discoverStashes(const QString& folder) const;

    std::chrono::milliseconds runTimeout_;
};

}  // namespace corvane
