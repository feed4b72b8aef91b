#pragma once

#include "host/discovery/ToolProvider.h"

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Lists what the user has set up for Claude Code, so that each entry becomes a button that
// injects its slash command: the commands, agents and skills in ~/.claude, and those of every
// installed plugin (one group per plugin). Groups are sorted by label and paged 20 at a time
// from what the last discovery found; the entry's include and exclude patterns filter names.
//
// It only reads files.
class ClaudeCodeProvider final : public ToolProvider {
public:
    static constexpr std::string_view type = "claude-code";
    static constexpr std::int64_t pageSize = 20;

    // Labels are sorted the way `sortLocale` (an ICU locale id) orders them, ignoring case.
    explicit ClaudeCodeProvider(std::string sortLocale);

    std::string_view providerType() const override { return type; }
    std::string displayName() const override;
    std::string defaultIcon() const override;
    std::string defaultColor() const override;
    std::optional<std::string> defaultSortOrder() const override;
    std::map<std::string, GroupDefaults> groupDefaults() const override;
    std::vector<std::string> defaultGroupOrder() const override;

    // Scans everything again and replaces the groups that further pages are served from.
    DiscoveryPage discover(const ProviderConfig& config) override;
    // The slice of a group from the last discovery that starts at `cursor`, a decimal
    // offset; an unknown group or an unusable cursor gives an empty page.
    DiscoveryPage fetchMore(const ProviderConfig& config, const std::string& groupKey, const std::string& cursor,
                            std::int64_t limit) override;

    // The words of a name split at hyphens, each with its first character in upper case,
    // joined by spaces: "deploy-prod" → "Deploy Prod".
    static std::string titleCase(std::string_view name);

private:
    // A plugin item's prompt, from the item's name.
    using PromptOverride = std::function<std::string(const std::string& name)>;

    std::vector<DiscoveredItem> scanDirectory(const QString& folder, const std::string& groupKey,
                                              const ProviderConfig& config, const PromptOverride& promptOverride) const;
    std::vector<DiscoveredItem> scanSkillsDirectory(const QString& folder, const std::string& groupKey,
                                                    const ProviderConfig& config,
                                                    const PromptOverride& promptOverride) const;
    std::vector<DiscoveredItem> scanPlugins(const QString& claudeDir, const ProviderConfig& config) const;
    void sortByLabel(std::vector<DiscoveredItem>& items) const;

    std::string sortLocale_;
    // Group key → its sorted items, as the last discovery found them.
    std::map<std::string, std::vector<DiscoveredItem>> cachedGroups_;
};

}  // namespace corvane
