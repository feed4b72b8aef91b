/*
 * Turns the output of several git commands into the items of one page. After its checks, discover
 * calls one method per group; each runs git through the git() helper, cuts the output into lines
 * and fields and makes an item per line, except that the changes are counted into one or two
 * items. The methods share no data but the timeout, so a failed run in one leaves the other groups
 * intact.
 */
#include "host/discovery/GitProvider.h"

#include "host/discovery/GitPrompts.h"
#include "host/discovery/ProjectFolder.h"
#include "host/discovery/ProviderText.h"
#include "host/platform/files/FileSystem.h"

#include <QtCore/QDir>
#include <QtCore/QLoggingCategory>

#include <algorithm>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcGit, "corvane.GitProvider")

using ProviderText::nonEmptyLines;
using ProviderText::split;

constexpr std::size_t maxBranches = 10;

// A missing field reads as empty, so callers need no size check: for "a|b" cut into two parts,
// index 2 gives an empty string.
std::string partAt(const std::vector<std::string_view>& parts, std::size_t index) {
    return index < parts.size() ? std::string(parts[index]) : std::string();
}

// Text with nothing but blanks returns early, which keeps npos out of the subtraction. For "  ab "
// the first kept index is 2 and the last is 3, so 3 - 2 + 1 = 2 characters are taken.
std::string_view trimmedSpacesAndTabs(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "1 file staged", "3 files staged".
std::string stagedDescription(long staged) {
    return std::to_string(staged) + (staged == 1 ? " file" : " files") + " staged";
}

}  // namespace

// The limit holds for each git run, not for a whole discover, which makes up to five runs one
// after another: at 10 s each, that can take about 50 s.
GitProvider::GitProvider(std::chrono::milliseconds runTimeout) : runTimeout_(runTimeout) {}

std::string GitProvider::displayName() const { return "Git"; }
std::string GitProvider::defaultIcon() const { return "arrow.triangle.branch"; }
std::string GitProvider::defaultColor() const { return "#6B7280"; }
std::optional<std::string> GitProvider::defaultSortOrder() const { return std::nullopt; }

// The keys are the groupKey values that the discover methods set on their items. A key changed
// here must change there and in defaultGroupOrder too.
std::map<std::string, GroupDefaults> GitProvider::groupDefaults() const {
    return {
        {"branch", {"Branches", "#8B5CF6", "arrow.triangle.branch", "{{name}}", std::nullopt}},
        {"changes", {"Changes", "#F59E0B", "pencil.circle", "{{name}}", std::nullopt}},
        {"commits", {"Commits", "#6B7280", "clock.arrow.circlepath", "{{name}}", std::nullopt}},
        {"stashes", {"Stashes", "#EC4899", "tray.and.arrow.down", "{{name}}", std::nullopt}},
    };
}

std::vector<std::string> GitProvider::defaultGroupOrder() const { return {"branch", "changes", "commits", "stashes"}; }

DiscoveryPage GitProvider::discover(const ProviderConfig& config) {
    const std::optional<QString> folder = ProjectFolder::resolve(config.projectDir, lcGit, "Git");
    // Only the folder itself is searched for .git, so a plain subfolder of a working copy gives an
    // empty page. Testing this before the tool keeps the warning about a missing git away from
    // folders that are not working copies.
    if (!folder || !FileSystem::exists(QDir(*folder).filePath(QStringLiteral(".git")))) return {};
    if (!ProjectFolder::hasTool(QStringLiteral("git"), lcGit, "Git")) return {};

    std::vector<DiscoveredItem> items = discoverBranches(*folder);
    std::ranges::move(discoverChanges(*folder), std::back_inserter(items));
    std::ranges::move(discoverCommits(*folder), std::back_inserter(items));
    std::ranges::move(discoverStashes(*folder), std::back_inserter(items));
    qCInfo(lcGit, "Discovered %ld git items in %s", static_cast<long>(items.size()),
           ProjectFolder::name(*folder).c_str());
    return DiscoveryPage{std::move(items)};
}

std::optional<std::string> GitProvider::git(const QStringList& arguments, const QString& folder,
                                            bool keepLeadingSpace) const {
    return ProjectFolder::runTool(QStringLiteral("git"), arguments, folder, runTimeout_, lcGit,
                                  keepLeadingSpace ? ProjectFolder::Trim::endOnly : ProjectFolder::Trim::bothEnds);
}

// Needs two runs: the first names the checked-out branch, with which each listed one is compared
// for its mark and its prompt. If either fails, as rev-parse does in a repository with no commit
// yet, there are no branch items.
std::vector<DiscoveredItem> GitProvider::discoverBranches(const QString& folder) const {
    const auto current = git({"rev-parse", "--abbrev-ref", "HEAD"}, folder);
    if (!current) return {};
    const auto output = git(
        {"branch", "--sort=-committerdate", "--format=%(refname:short)|%(committerdate:relative)|%(subject)"}, folder);
    if (!output) return {};

    const std::string repository = ProjectFolder::name(folder);
    std::vector<DiscoveredItem> items;
    std::vector<std::string_view> lines = nonEmptyLines(*output);
    // Cutting the tail keeps the latest branches only because git has already sorted them by
    // commit date, newest first.
    if (lines.size() > maxBranches) lines.resize(maxBranches);
    for (std::string_view line : lines) {
        std::vector<std::string_view> parts = split(line, '|', 3);
        for (std::string_view& part : parts) part = trimmedSpacesAndTabs(part);
        const std::string name = partAt(parts, 0);
        const std::string relativeDate = partAt(parts, 1);
        const std::string subject = partAt(parts, 2);
        // With a detached HEAD, rev-parse prints "HEAD", which normally equals no listed name, so
        // no item is marked as current.
        const bool isCurrent = name == *current;

        DiscoveredItem item;
        item.name = name;
        item.groupKey = "branch";
        item.displayLabel = isCurrent ? "\u25CF " + name : name;
        item.description = subject.empty() ? relativeDate : subject + " (" + relativeDate + ")";
        item.promptOverride =
            isCurrent ? GitPrompts::currentBranch(name, repository) : GitPrompts::comparisonBranch(name, *current);
        item.metadata = {{"branch", name}, {"current", isCurrent ? "true" : "false"}, {"lastCommit", subject}};
        if (isCurrent) item.icon = "location.fill";
        items.push_back(std::move(item));
    }
    // Reading metadata unchecked relies on the loop above, which sets it, with its "current"
    // entry, on every item.
    auto isCurrentItem = [](const DiscoveredItem& item) { return item.metadata->at("current") == "true"; };
    if (auto found = std::ranges::find_if(items, isCurrentItem); found != items.end()) {
        // Moves the current branch to the front and shifts those before it back by one, keeping
        // their order: a, b, current, d becomes current, a, b, d.
        std::rotate(items.begin(), found, found + 1);
    }
    return items;
}

std::vector<DiscoveredItem> GitProvider::discoverChanges(const QString& folder) const {
    // The first column must survive the trimming: " M a.txt" is a change not yet staged, but
    // without its leading space it would read as "M a.txt" and count as staged.
    const auto status = git({"status", "--porcelain"}, folder, true);
    if (!status || status->empty()) return {};

    const std::vector<std::string_view> lines = nonEmptyLines(*status);
    const long total = static_cast<long>(lines.size());
    long modified = 0;
    long untracked = 0;
    long staged = 0;
    for (std::string_view line : lines) {
        if (line.size() < 2) continue;
        const char x = line[0];
        const char y = line[1];
        if (x != ' ' && x != '?') ++staged;
        if (y == 'M' || y == 'D') ++modified;
        if (x == '?') ++untracked;
    }

    std::vector<std::string> counts;
    if (modified > 0) counts.push_back(std::to_string(modified) + " modified");
    if (untracked > 0) counts.push_back(std::to_string(untracked) + " untracked");
    if (staged > 0) counts.push_back(std::to_string(staged) + " staged");
    std::string label;
    for (const std::string& count : counts) label += (label.empty() ? "" : ", ") + count;
    // Reached when no line raised a counter: two files added by intent only, shown as " A", give
    // "2 changes".
    if (label.empty()) label = std::to_string(total) + " changes";

    std::vector<DiscoveredItem> items;
    DiscoveredItem summary;
    summary.name = "changes-summary";
    summary.groupKey = "changes";
    summary.displayLabel = label;
    summary.promptOverride = GitPrompts::changes(*status, total);
    summary.metadata = {{"modified", std::to_string(modified)},
                        {"untracked", std::to_string(untracked)},
                        {"staged", std::to_string(staged)},
                        {"total", std::to_string(total)}};
    items.push_back(std::move(summary));

    if (staged >= 1) {
        DiscoveredItem stagedItem;
        stagedItem.name = "staged-changes";
        stagedItem.groupKey = "changes";
        stagedItem.displayLabel = "Staged: ready to commit";
        stagedItem.description = stagedDescription(staged);
        stagedItem.promptOverride = GitPrompts::stagedChanges(*status);
        stagedItem.metadata = {{"staged", std::to_string(staged)}};
        stagedItem.color = "#10B981";
        stagedItem.icon = "checkmark.circle";
        items.push_back(std::move(stagedItem));
    }
    return items;
}

std::vector<DiscoveredItem> GitProvider::discoverCommits(const QString& folder) const {
    // NUL bytes part the fields because a subject is free text that may hold a "|" but no NUL.
    const auto output = git({"log", "--format=%h%x00%s%x00%an%x00%cr", "-10"}, folder);
    if (!output || output->empty()) return {};

    std::vector<DiscoveredItem> items;
    for (std::string_view line : nonEmptyLines(*output)) {
        const std::vector<std::string_view> parts = split(line, '\0');
        if (parts.size() < 2) continue;
        const std::string hash = partAt(parts, 0);
        const std::string subject = partAt(parts, 1);
        const std::string author = partAt(parts, 2);
        const std::string date = partAt(parts, 3);

        DiscoveredItem item;
        item.name = hash;
        item.groupKey = "commits";
        item.displayLabel = hash + " " + subject;
        item.description = author.empty() ? date : author + ", " + date;
        item.promptOverride = GitPrompts::commit(hash, subject, author);
        item.metadata = {{"hash", hash}, {"author", author}, {"date", date}};
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<DiscoveredItem> GitProvider::discoverStashes(const QString& folder) const {
    // The reference is a position, stash@{0} being the newest, so it may name another stash once
    // one is added or dropped.
    const auto output = git({"stash", "list", "--format=%gd|%gs"}, folder);
    if (!output || output->empty()) return {};

    std::vector<DiscoveredItem> items;
    for (std::string_view line : nonEmptyLines(*output)) {
        const std::vector<std::string_view> parts = split(line, '|', 2);
        const std::string reference = partAt(parts, 0);
        // A line that yields no second part has no message, so the reference serves as the label
        // too.
        const std::string message = parts.size() > 1 ? partAt(parts, 1) : reference;

        DiscoveredItem item;
        item.name = reference;
        item.groupKey = "stashes";
        item.displayLabel = message;
        item.description = reference;
        item.promptOverride = GitPrompts::stash(reference, message);
        item.metadata = {{"ref", reference}, {"message", message}};
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace corvane
