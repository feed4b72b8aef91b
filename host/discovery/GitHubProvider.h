#pragma once

#include "host/discovery/GitHubOutput.h"
#include "host/discovery/ToolProvider.h"
#include "host/platform/time/Clock.h"
#include "host/platform/time/LocalTimeFormatter.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Lists, for the GitHub repository of the entry's `projectDir`, the recent workflow runs (or
// one summary when all of them passed), the open issues and those closed in the last seven
// days, and, with a `projectNumber`, the items of that project board: each with a prompt that
// says what it is and which gh command shows more. Everything comes from the GitHub CLI "gh"
// run in the project folder.
//
// It keeps nothing between calls. Every gh run is bounded by `runTimeout`; a run that fails
// or times out only empties what needs it. Times are written relative to the clock's wall
// time in the user's locale and time zone.
class GitHubProvider final : public ToolProvider {
public:
    static constexpr std::string_view type = "github";
    static constexpr std::chrono::milliseconds defaultRunTimeout{std::chrono::seconds{30}};

    // `clock` must outlive the provider.
    GitHubProvider(Clock& clock, const LocaleSettings& locale,
                   std::chrono::milliseconds runTimeout = defaultRunTimeout);

    std::string_view providerType() const override { return type; }
    std::string displayName() const override;
    std::string defaultIcon() const override;
    std::string defaultColor() const override;
    std::optional<std::string> defaultSortOrder() const override;
    std::map<std::string, GroupDefaults> groupDefaults() const override;
    std::vector<std::string> defaultGroupOrder() const override;

    DiscoveryPage discover(const ProviderConfig& config) override;

    // "project-" and the 64-bit FNV-1a hash of the title's UTF-8 bytes as a signed decimal:
    // the same for the same title, on every run of the host.
    static std::string projectItemName(std::string_view title);

private:
    // gh's trimmed standard output, or nothing when it cannot run, fails, times out or
    // prints something that is not UTF-8.
    std::optional<std::string> gh(const QStringList& arguments, const QString& folder) const;

    std::vector<DiscoveredItem> discoverActions(const QString& folder) const;
    std::vector<DiscoveredItem> discoverIssues(const QString& folder) const;
    std::vector<DiscoveredItem> discoverProject(const std::string& owner, const ProviderConfig& config,
                                                const QString& folder) const;
    DiscoveredItem runItem(const GitHubOutput::GHRun& run) const;
    std::string relativeTime(const std::string& timestamp) const;

    Clock& clock_;
    LocalTimeFormatter times_;
    std::chrono::milliseconds runTimeout_;
};

}  // namespace corvane
