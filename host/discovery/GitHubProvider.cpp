/*
 * Finds a repository's workflow runs, issues and project board entries by running gh in the
 * project folder and turns them into discovered items. `discover` first asks gh for the
 * repository; if that fails, nothing else is run, and if it succeeds the owner's login is passed
 * on to the board query. The three lists are then fetched one after the other and appended in that
 * order, each decoded from JSON and mapped to items by small builder functions. A list that cannot
 * be fetched or decoded adds no items and does not stop the others.
 */
#include "host/discovery/GitHubProvider.h"

#include "host/discovery/ProjectFolder.h"
#include "host/discovery/ProviderText.h"

#include <QtCore/QLoggingCategory>

#include <algorithm>
#include <charconv>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcGitHub, "corvane.GitHubProvider")

using GHRun = GitHubOutput::GHRun;
using GHIssue = GitHubOutput::GHIssue;
using GHProjectItem = GitHubOutput::GHProjectItem;

constexpr std::size_t maxRunItems = 5;
constexpr int closedIssueDays = 7;

const std::string allPassingPrompt =
    "## GitHub Actions: All Builds Passing\n\nAll recent workflow runs completed successfully.\n\nTo investigate "
    "further:\n1. Run `gh run list --limit 10` to see recent runs\n2. Run `gh workflow list` to see available "
    "workflows";

// Changes only A to Z, whatever the process locale, and leaves the bytes of multi-byte UTF-8
// characters as they are.
std::string asciiLowercase(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

// A gh command's output decoded as `Document`; nothing when there is no output or it does not
// decode.
template <class Document>
std::optional<Document> decoded(const std::optional<std::string>& output) {
    // The decoding error is dropped, so callers cannot tell a failed command from unreadable
    // output. `discoverProject` calls the decoder itself because it logs that difference.
    if (!output) return std::nullopt;
    auto document = GitHubOutput::decode<Document>(*output);
    if (!document) return std::nullopt;
    return std::move(*document);
}

// Reads a fixed number of decimal digits; advances `at`.
std::optional<int> digits(std::string_view text, std::size_t& at, std::size_t count) {
    // On failure `at` stays where it was, because it moves only after all `count` characters have
    // proved to be digits.
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t index = 0; index < count; ++index) {
        const char c = text[at + index];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    at += count;
    return value;
}

// Steps over `c` only when it is the next character. A miss leaves `at` alone, which lets the date
// parser use this for optional parts such as the '.' before a fraction.
bool expect(std::string_view text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

// An ISO 8601 internet date-time, "2026-03-01T09:15:00Z", with or without fractional seconds,
// in UTC ("Z") or at an offset ("+01:00").
std::optional<Clock::WallTime> parseInternetDateTime(std::string_view text) {
    using namespace std::chrono;
    // Each step below reads at `at` and moves it forward, so the order of the steps is the format
    // itself. Field widths are fixed: "2026-3-01" fails at the month.
    std::size_t at = 0;
    const auto year = digits(text, at, 4);
    if (!year || !expect(text, at, '-')) return std::nullopt;
    const auto month = digits(text, at, 2);
    if (!month || !expect(text, at, '-')) return std::nullopt;
    const auto day = digits(text, at, 2);
    if (!day || !expect(text, at, 'T')) return std::nullopt;
    const auto hour = digits(text, at, 2);
    if (!hour || !expect(text, at, ':')) return std::nullopt;
    const auto minute = digits(text, at, 2);
    if (!minute || !expect(text, at, ':')) return std::nullopt;
    const auto second = digits(text, at, 2);
    if (!second) return std::nullopt;
    nanoseconds fraction{0};
    if (expect(text, at, '.')) {
        const std::size_t start = at;
        // `scale` is the worth of the current digit in nanoseconds, divided by ten before each
        // use. For ".25" the 2 adds 200,000,000 and the 5 adds 50,000,000, giving 250,000,000.
        // After nine digits it has reached 1, and further digits are read but not counted.
        std::int64_t scale = 1'000'000'000;
        std::int64_t value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            if (scale > 1) {
                scale /= 10;
                value += (text[at] - '0') * scale;
            }
            ++at;
        }
        // A point must be followed by at least one digit.
        if (at == start) return std::nullopt;
        fraction = nanoseconds{value};
    }
    minutes offset{0};
    // Without a 'Z' a signed offset is required; a time with no zone at all is refused.
    if (!expect(text, at, 'Z')) {
        if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return std::nullopt;
        const int sign = text[at++] == '-' ? -1 : 1;
        const auto offsetHours = digits(text, at, 2);
        if (!offsetHours || !expect(text, at, ':')) return std::nullopt;
        const auto offsetMinutes = digits(text, at, 2);
        if (!offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59) return std::nullopt;
        // The sign covers hours and minutes together, so "-03:30" is -210 minutes.
        offset = minutes{sign * (*offsetHours * 60 + *offsetMinutes)};
    }
    // Nothing may follow the zone, not even a space.
    if (at != text.size()) return std::nullopt;

    const year_month_day date{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(*month)},
                              std::chrono::day{static_cast<unsigned>(*day)}};
    // `date.ok()` refuses days the month does not have, such as 30 February. Second 60 is let
    // through for leap seconds and rolls over into the next minute in the sum below.
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
    const auto local = sys_days{date} + hours{*hour} + minutes{*minute} + seconds{*second} + fraction;
    // The offset is what local time is ahead of UTC, so it is subtracted: 09:15 at "+01:00" is
    // 08:15 UTC.
    return time_point_cast<Clock::WallTime::duration>(local - offset);
}

// A run without a conclusion shows its status instead. The run id goes into the gh commands, so
// the reader of the prompt can fetch the logs and details directly.
std::string runPrompt(const GHRun& run) {
    const std::string id = std::to_string(run.databaseId);
    std::string prompt = "## Workflow Run: " + run.displayTitle + "\n\nStatus: " + run.conclusion.value_or(run.status) +
                         "\nBranch: " + run.headBranch.value_or("unknown") +
                         "\nEvent: " + run.event.value_or("unknown") + "\n";
    // Comparing an empty optional with a string is false, so a run that has no conclusion skips
    // the failure steps.
    if (run.conclusion == "failure") {
        prompt +=
            "\nThis run **failed**. To diagnose:\n1. Run `gh run view " + id +
            " --log-failed` to see the failure logs\n2. Identify the failing step and root cause\n3. Suggest a fix";
    }
    return prompt + "\n\nRun `gh run view " + id + "` for full details.";
}

std::string issuePrompt(const GHIssue& issue) {
    const std::string number = std::to_string(issue.number);
    return "## Issue #" + number + ": " + issue.title + "\n\nState: " + issue.state +
           "\n\nPlease review this issue:\n1. Run `gh issue view " + number +
           "` to see the full description and comments\n2. Summarize the issue, its current status, and any action "
           "items\n3. If the issue is open, suggest next steps";
}

// Uses the board's number because the suggested command lists the whole board, not this one entry.
std::string projectItemPrompt(const GHProjectItem& item, std::int64_t projectNumber) {
    return "## Project Item: " + item.title + "\n\nStatus: " + item.status.value_or("unknown") +
           "\nType: " + item.type.value_or("unknown") + "\n\nRun `gh project item-list " +
           std::to_string(projectNumber) + " --format json` to see full project board state.";
}

// Stands in for the single run items. `runs` is the number of runs gh returned, not the number
// that would have been listed.
DiscoveredItem allPassingItem(std::size_t runs) {
    DiscoveredItem item;
    item.name = "actions-summary";
    item.groupKey = "actions";
    item.displayLabel = "All builds passing";
    item.description = std::to_string(runs) + " recent runs";
    item.promptOverride = allPassingPrompt;
    item.metadata = {{"total", std::to_string(runs)}};
    item.color = "#10B981";
    item.icon = "checkmark.seal";
    return item;
}

// Builds the item for an open or a closed issue. The caller passes `closed` according to which
// query returned the issue; `issue.state` is only copied into the prompt and metadata.
DiscoveredItem issueItem(const GHIssue& issue, bool closed) {
    std::vector<std::string> labelNames;
    for (const auto& label : issue.labels) labelNames.push_back(label.name);
    std::vector<std::string> logins;
    for (const auto& assignee : issue.assignees) logins.push_back(assignee.login);
    const std::string labels = ProviderText::joined(labelNames, ", ");
    const std::string assignees = ProviderText::joined(logins, ", ");
    std::vector<std::string> parts;
    // Empty parts are left out so that no stray separator appears: labels "bug" and "ui" with
    // assignee "dev1" give "bug, ui - @dev1". With neither, the description is not set.
    if (!labels.empty()) parts.push_back(labels);
    if (!assignees.empty()) parts.push_back("@" + assignees);

    const std::string number = std::to_string(issue.number);
    DiscoveredItem item;
    item.name = "issue-" + number;
    item.groupKey = "issues";
    // Closed issues get their number between tildes, as in "~#12~ Title", and are disabled further
    // down.
    item.displayLabel = (closed ? "~#" + number + "~" : "#" + number) + " " + issue.title;
    if (!parts.empty()) item.description = ProviderText::joined(parts, " - ");
    item.promptOverride = issuePrompt(issue);
    item.metadata = {{"number", number}, {"state", issue.state}, {"labels", labels}, {"assignees", assignees}};
    // The first label gives the item its color. gh reports label colors without the leading '#',
    // so it is added here.
    if (!issue.labels.empty() && !issue.labels.front().color.empty()) item.color = "#" + issue.labels.front().color;
    if (closed) {
        item.icon = "checkmark.circle";
        item.enabled = false;
    }
    return item;
}

DiscoveredItem projectItem(const GHProjectItem& entry, std::string name, std::int64_t projectNumber) {
    // Lowercased for comparison only, so "In Progress" and "in progress" get the same mark. The
    // description and metadata keep the board's own spelling.
    const std::string status = asciiLowercase(entry.status.value_or(""));
    // Any other status, and a missing one, falls through to the last mark.
    const char* mark = status == "in progress" ? "\U0001F504" : status == "done" ? "\u2705" : "\U0001F4CB";
    DiscoveredItem item;
    item.name = std::move(name);
    item.groupKey = "project";
    item.displayLabel = std::string(mark) + " " + entry.title;
    item.description = entry.status;
    item.promptOverride = projectItemPrompt(entry, projectNumber);
    item.metadata = {{"status", entry.status.value_or("unknown")}, {"type", entry.type.value_or("")}};
    if (status == "done") item.enabled = false;
    return item;
}

}  // namespace

GitHubProvider::GitHubProvider(Clock& clock, const LocaleSettings& locale, std::chrono::milliseconds runTimeout)
    : clock_(clock), times_(locale), runTimeout_(runTimeout) {}

std::string GitHubProvider::displayName() const { return "GitHub"; }
std::string GitHubProvider::defaultIcon() const { return "chevron.left.forwardslash.chevron.right"; }
std::string GitHubProvider::defaultColor() const { return "#161B22"; }
std::optional<std::string> GitHubProvider::defaultSortOrder() const { return std::nullopt; }

// These keys must match the `groupKey` values set by the item builders above and by `runItem`, and
// the names in `defaultGroupOrder`.
std::map<std::string, GroupDefaults> GitHubProvider::groupDefaults() const {
    return {
        {"actions", {"Builds", "#6B7280", "gearshape.2", "{{name}}", std::nullopt}},
        {"issues", {"Issues", "#8B5CF6", "circle.fill", "{{name}}", std::nullopt}},
        {"project", {"Project", "#3B82F6", "rectangle.split.3x3", "{{name}}", std::nullopt}},
    };
}

std::vector<std::string> GitHubProvider::defaultGroupOrder() const { return {"actions", "issues", "project"}; }

// The result serves as the item's name, so changing the hash or the prefix would rename every
// board item.
std::string GitHubProvider::projectItemName(std::string_view title) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : title) {
        // Without the cast, a byte above 127 would be sign-extended where char is signed and would
        // flip the upper bits of the hash.
        hash ^= static_cast<unsigned char>(c);
        // Unsigned overflow wraps modulo 2 to the 64th, which the algorithm relies on.
        hash *= 0x100000001b3ULL;
    }
    // The upper half of the hash range comes out negative, so a name can contain two dashes in a
    // row, as in "project--42".
    return "project-" + std::to_string(static_cast<std::int64_t>(hash));
}

// Returns an empty page when the folder, the gh tool or the repository is not available.
DiscoveryPage GitHubProvider::discover(const ProviderConfig& config) {
    const std::optional<QString> folder = ProjectFolder::resolve(config.projectDir, lcGitHub, "GitHub");
    if (!folder || !ProjectFolder::hasTool(QStringLiteral("gh"), lcGitHub, "GitHub")) return {};
    // Doubles as the check that gh works in this folder, and supplies the owner for the board
    // query. It must therefore come before the three lists.
    const auto repo = decoded<GitHubOutput::GHRepo>(gh({"repo", "view", "--json", "nameWithOwner,owner"}, *folder));
    if (!repo) {
        qCDebug(lcGitHub, "gh repo view failed \u2014 gh missing, not authenticated, or not a GitHub repo");
        return {};
    }

    std::vector<DiscoveredItem> items = discoverActions(*folder);
    std::ranges::move(discoverIssues(*folder), std::back_inserter(items));
    std::ranges::move(discoverProject(repo->owner.login, config, *folder), std::back_inserter(items));
    // The cast makes the size match the %ld in the format string.
    qCInfo(lcGitHub, "Discovered %ld GitHub items in %s", static_cast<long>(items.size()),
           ProjectFolder::name(*folder).c_str());
    return DiscoveryPage{std::move(items)};
}

// gh works out the repository from the folder it runs in, so each call has to pass the project
// folder.
std::optional<std::string> GitHubProvider::gh(const QStringList& arguments, const QString& folder) const {
    return ProjectFolder::runTool(QStringLiteral("gh"), arguments, folder, runTimeout_, lcGitHub);
}

std::vector<DiscoveredItem> GitHubProvider::discoverActions(const QString& folder) const {
    auto runs =
        decoded<std::vector<GHRun>>(gh({"run", "list", "--limit", "10", "--json",
                                        "databaseId,displayTitle,status,conclusion,headBranch,event,createdAt,url"},
                                       folder));
    // The empty list has to be caught here, because `all_of` below is true for an empty range and
    // would report that all builds pass.
    if (!runs || runs->empty()) return {};

    // Puts the newest run first by comparing the timestamps as text, which works because ISO 8601
    // times written in one form sort by time. Runs with equal times keep gh's order.
    std::ranges::stable_sort(*runs, std::greater<>{}, &GHRun::createdAt);
    // Tests every fetched run, up to ten, though at most five are listed. A run still without a
    // conclusion is not a success, so it prevents the summary.
    if (std::ranges::all_of(*runs, [](const GHRun& run) { return run.conclusion == "success"; })) {
        return {allPassingItem(runs->size())};
    }
    std::vector<DiscoveredItem> items;
    for (std::size_t index = 0; index < std::min(runs->size(), maxRunItems); ++index) {
        items.push_back(runItem((*runs)[index]));
    }
    return items;
}

// A finished run on a branch is described by its conclusion, branch and age, in that order.
// Without a branch that part is left out.
DiscoveredItem GitHubProvider::runItem(const GHRun& run) const {
    std::string description = run.conclusion.value_or(run.status);
    if (run.headBranch) description += " on " + *run.headBranch;
    description += " " + relativeTime(run.createdAt);

    DiscoveredItem item;
    item.name = "run-" + std::to_string(run.databaseId);
    item.groupKey = "actions";
    item.displayLabel = run.displayTitle;
    item.description = std::move(description);
    item.promptOverride = runPrompt(run);
    item.metadata = {{"runId", std::to_string(run.databaseId)},
                     {"status", run.status},
                     {"conclusion", run.conclusion.value_or("")},
                     {"branch", run.headBranch.value_or("")}};
    // The conclusion is checked before the status, so a failed run always looks failed. A run that
    // has neither failed nor is queued or in progress takes the last color and icon.
    if (run.conclusion == "failure") {
        item.color = "#EF4444";
        item.icon = "xmark.circle.fill";
    } else if (run.status == "in_progress" || run.status == "queued") {
        item.color = "#F59E0B";
        item.icon = "circle.dotted";
    } else {
        item.color = "#3B82F6";
        item.icon = "checkmark.circle.fill";
    }
    return item;
}

// A timestamp that cannot be parsed gives an empty string, so the item is still listed, just
// without its age.
std::string GitHubProvider::relativeTime(const std::string& timestamp) const {
    const auto date = parseInternetDateTime(timestamp);
    return date ? times_.relativeTime(*date, clock_.wallNow()) : std::string();
}

// Runs two independent queries, open issues first. If one fails, the other still supplies its
// items.
std::vector<DiscoveredItem> GitHubProvider::discoverIssues(const QString& folder) const {
    std::vector<DiscoveredItem> items;
    const auto open =
        decoded<std::vector<GHIssue>>(gh({"issue", "list", "--limit", "20", "--search", "is:open sort:updated-desc",
                                          "--json", "number,title,labels,assignees,createdAt,url,state"},
                                         folder));
    for (const GHIssue& issue : open.value_or(std::vector<GHIssue>{})) items.push_back(issueItem(issue, false));

    // The negative offset goes back seven days, so on 2026-03-08 the search asks for
    // "closed:>=2026-03-01". The cutoff day itself is included.
    const std::string cutoff = times_.isoDate(clock_.wallNow(), -closedIssueDays);
    const auto closed = decoded<std::vector<GHIssue>>(
        gh({"issue", "list", "--limit", "10", "--search", QString::fromStdString("is:closed closed:>=" + cutoff),
            "--json", "number,title,labels,assignees,closedAt,url,state"},
           folder));
    for (const GHIssue& issue : closed.value_or(std::vector<GHIssue>{})) items.push_back(issueItem(issue, true));
    return items;
}

std::vector<DiscoveredItem> GitHubProvider::discoverProject(const std::string& owner, const ProviderConfig& config,
                                                            const QString& folder) const {
    // The board is optional: without a configured number no gh command is run.
    if (!config.projectNumber) return {};
    const std::int64_t number = *config.projectNumber;
    // The board is looked up under the repository's owner, so the number must belong to one of
    // that owner's projects. At most 50 entries are requested.
    const auto output = gh({"project", "item-list", QString::number(number), "--owner", QString::fromStdString(owner),
                            "--format", "json", "--limit", "50"},
                           folder);
    if (!output) return {};
    const auto board = GitHubOutput::decode<GitHubOutput::GHProjectResponse>(*output);
    if (!board) {
        qCDebug(lcGitHub, "Failed to parse project board response \u2014 schema may not match expectations");
        return {};
    }

    // A repeated title (or hash) gets "-2", "-3", … in board order, so button ids stay apart.
    std::map<std::string, int> uses;
    std::vector<DiscoveredItem> items;
    for (const GHProjectItem& entry : board->items) {
        std::string name = projectItemName(entry.title);
        // Counts by the unsuffixed name, so three entries with one title become name, name-2 and
        // name-3. The suffix depends on board order: moving equal titles around swaps their names.
        if (const int use = ++uses[name]; use > 1) name += "-" + std::to_string(use);
        items.push_back(projectItem(entry, std::move(name), number));
    }
    return items;
}

}  // namespace corvane
