/*
 * Turns the issues of a beads project into grouped items, each with a work prompt. discover
 * resolves the project folder, stops with an empty page unless it holds ".beads", then asks the bd
 * tool and, if that yields no list, reads the issue file. The ids of all loaded issues form the
 * set of open ids, and both the grouping and the prompt judge a dependency by its membership in
 * that set.
 */
#include "host/discovery/BeadsProvider.h"

#include "core/model/GraphemeText.h"
#include "host/discovery/ProjectFolder.h"
#include "host/discovery/ProviderText.h"
#include "host/platform/files/FileSystem.h"

#include <QtCore/QDir>
#include <QtCore/QLoggingCategory>

#include <algorithm>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcBeads, "corvane.BeadsProvider")

using OpenIds = std::set<std::string, std::less<>>;

// Gives nothing when no folder is configured or the value is "auto"; discover then returns an
// empty page.
std::optional<QString> resolveProjectDir(const std::optional<std::string>& projectDir) {
    if (!projectDir) return std::nullopt;
    if (*projectDir == "auto") {
        qCInfo(lcBeads, "Beads 'auto' projectDir not yet supported; use explicit path");
        return std::nullopt;
    }
    return ProjectFolder::resolve(projectDir, lcBeads, "Beads");
}

// A text of exactly limit characters comes back unchanged; with a limit of 200, one of 201 becomes
// 200 characters plus the ellipsis. An absent description stays absent.
std::optional<std::string> truncated(const std::optional<std::string>& text, std::size_t limit) {
    if (!text || GraphemeText::characterCount(*text) <= limit) return text;
    return std::string(GraphemeText::prefix(*text, limit)) + "\u2026";
}

// The empty vector is static because a reference to it is returned. When the issue has
// dependencies, the reference points into the issue and is valid only as long as the issue is.
const std::vector<BeadsIssue::Dependency>& dependenciesOf(const BeadsIssue& issue) {
    static const std::vector<BeadsIssue::Dependency> none;
    return issue.dependencies ? *issue.dependencies : none;
}

// The ids this issue waits for that are still open, in dependency order.
std::vector<std::string> openBlockers(const BeadsIssue& issue, const OpenIds& openIds) {
    std::vector<std::string> blockers;
    for (const auto& dependency : dependenciesOf(issue)) {
        if (openIds.contains(dependency.dependsOnId)) blockers.push_back(dependency.dependsOnId);
    }
    return blockers;
}

bool isPresent(const std::optional<std::string>& text) { return text && !text->empty(); }

// Builds Markdown sections separated by blank lines; an absent or empty text leaves out its
// heading as well. allIssues supplies titles and the reverse links to child issues, openIds the
// state of each dependency.
std::string buildSessionPrompt(const BeadsIssue& issue, const std::vector<BeadsIssue>& allIssues,
                               const OpenIds& openIds) {
    std::vector<std::string> sections = {"## Task: " + issue.title};
    if (isPresent(issue.description)) sections.push_back("### Context\n\n" + *issue.description);
    if (isPresent(issue.notes)) sections.push_back("### Notes\n\n" + *issue.notes);
    if (isPresent(issue.design)) sections.push_back("### Design\n\n" + *issue.design);

    if (!dependenciesOf(issue).empty()) {
        std::vector<std::string> lines;
        for (const auto& dependency : dependenciesOf(issue)) {
            // A dependency outside the loaded list has no title to show. As discover fills openIds
            // from that same list, such a line reads "Unknown (resolved)".
            const auto blocker = std::ranges::find(allIssues, dependency.dependsOnId, &BeadsIssue::id);
            const std::string title = blocker != allIssues.end() ? blocker->title : "Unknown";
            const char* state = openIds.contains(dependency.dependsOnId) ? "open" : "resolved";
            lines.push_back("- `" + dependency.dependsOnId + "`: " + title + " (" + state + ")");
        }
        sections.push_back("### Dependencies\n\n" + ProviderText::joined(lines, "\n"));
    }

    std::vector<std::string> children;
    // Issues store only what they wait for, so children are found by searching every other issue
    // for a dependency on this one. An issue naming it twice is still listed once.
    for (const BeadsIssue& other : allIssues) {
        if (other.id == issue.id) continue;
        if (std::ranges::none_of(dependenciesOf(other), [&](const auto& d) { return d.dependsOnId == issue.id; })) {
            continue;
        }
        children.push_back("- `" + other.id + "`: " + BeadsProvider::priorityEmoji(other.priority) + " " + other.title +
                           " [" + other.status + "]");
    }
    if (!children.empty()) sections.push_back("### Child Issues\n\n" + ProviderText::joined(children, "\n"));

    std::string footer = "---\n\n`" + issue.id + "` \u00B7 P" + std::to_string(issue.priority) + " \u00B7 " +
                         issue.issueType + " \u00B7 " + issue.status;
    // An issue already in progress needs no start command, so its footer goes straight to the
    // close command.
    if (issue.status != "in_progress") footer += "\n\nStart: `bd update " + issue.id + " --status in_progress`";
    footer += "\nClose: `bd close " + issue.id + "`";
    sections.push_back(std::move(footer));
    return ProviderText::joined(sections, "\n\n");
}

DiscoveredItem issueItem(const BeadsIssue& issue, const std::vector<BeadsIssue>& allIssues, const OpenIds& openIds) {
    const std::vector<std::string> blockers = openBlockers(issue, openIds);
    DiscoveredItem item;
    item.name = issue.id;
    // Being in progress outranks open blockers: such an issue stays in that group and is not
    // disabled below, while its blockedBy entry still names them.
    item.groupKey = issue.status == "in_progress" ? "in_progress" : blockers.empty() ? "ready" : "blocked";
    item.displayLabel = BeadsProvider::priorityEmoji(issue.priority) + " " + issue.title;
    item.description = truncated(issue.description, BeadsProvider::descriptionLimit);
    item.promptOverride = buildSessionPrompt(issue, allIssues, openIds);
    item.metadata = {{"id", issue.id},
                     {"priority", std::to_string(issue.priority)},
                     {"status", issue.status},
                     {"type", issue.issueType},
                     {"blockedBy", ProviderText::joined(blockers, ",")}};
    if (item.groupKey == "blocked") item.enabled = false;
    return item;
}

}  // namespace

BeadsProvider::BeadsProvider(std::chrono::milliseconds runTimeout) : runTimeout_(runTimeout) {}

std::string BeadsProvider::displayName() const { return "Beads Issues"; }
std::string BeadsProvider::defaultIcon() const { return "circle.dotted"; }
std::string BeadsProvider::defaultColor() const { return "#6B7280"; }
std::optional<std::string> BeadsProvider::defaultSortOrder() const { return std::nullopt; }

std::map<std::string, GroupDefaults> BeadsProvider::groupDefaults() const {
    // The keys must equal the groupKey values issueItem assigns and the names in
    // defaultGroupOrder.
    return {
        {"ready", {"Ready to Work", "#10B981", "checkmark.circle", "{{name}}", std::nullopt}},
        {"in_progress", {"In Progress", "#3B82F6", "arrow.triangle.2.circlepath", "{{name}}", std::nullopt}},
        {"blocked", {"Blocked", "#EF4444", "xmark.octagon", "{{name}}", std::nullopt}},
    };
}

std::vector<std::string> BeadsProvider::defaultGroupOrder() const { return {"ready", "in_progress", "blocked"}; }

std::string BeadsProvider::priorityEmoji(std::int64_t priority) {
    switch (priority) {
        case 0: return "\U0001F534";
        case 1: return "\U0001F7E0";
        case 2: return "\U0001F7E1";
        case 3: return "\U0001F535";
        default: return "\u26AA";
    }
}

DiscoveryPage BeadsProvider::discover(const ProviderConfig& config) {
    const std::optional<QString> folder = resolveProjectDir(config.projectDir);
    if (!folder) return {};
    const QDir beadsFolder(QDir(*folder).filePath(QStringLiteral(".beads")));
    if (!FileSystem::exists(beadsFolder.path())) return {};

    std::optional<std::vector<BeadsIssue>> issues = loadViaCliCommand(*folder);
    // Only a failed load falls back to the file. An empty list from bd is a valid answer and ends
    // in an empty page.
    if (!issues) issues = loadFromJSONL(beadsFolder.filePath(QStringLiteral("issues.jsonl")));
    if (!issues || issues->empty()) return {};

    OpenIds openIds;
    // Filled in a pass of its own because an issue may depend on one that comes later in the list.
    for (const BeadsIssue& issue : *issues) openIds.insert(issue.id);
    qCInfo(lcBeads, "Discovered %ld Beads issues in %s", static_cast<long>(issues->size()),
           ProjectFolder::name(*folder).c_str());

    std::vector<DiscoveredItem> items;
    items.reserve(issues->size());
    for (const BeadsIssue& issue : *issues) items.push_back(issueItem(issue, *issues, openIds));
    return DiscoveryPage{std::move(items)};
}

std::optional<std::vector<BeadsIssue>> BeadsProvider::loadViaCliCommand(const QString& folder) const {
    const ProcessRun run = ProjectFolder::runInFolder(
        QStringLiteral("bd"),
        {QStringLiteral("list"), QStringLiteral("--json"), QStringLiteral("--limit"), QStringLiteral("0")}, folder,
        runTimeout_);
    if (run.outcome != ProcessRun::Outcome::completed) {
        // A non-zero status (bd missing from the search path, say) falls back quietly.
        if (run.outcome != ProcessRun::Outcome::failed) {
            qCInfo(lcBeads, "bd CLI not available, falling back to JSONL: %s",
                   ProjectFolder::failureOf(run, runTimeout_).c_str());
        }
        return std::nullopt;
    }
    const QByteArray& output = run.output;
    // The view points into run.output, so run must outlive the decoding. One malformed issue
    // rejects the whole array and sends discover to the file.
    auto issues = BeadsIssue::decode<std::vector<BeadsIssue>>(std::string_view(output.constData(), output.size()));
    if (!issues) {
        qCInfo(lcBeads, "bd CLI not available, falling back to JSONL: %s", issues.error().describe().c_str());
        return std::nullopt;
    }
    return std::move(*issues);
}

// Each line is decoded by itself, so a malformed line is skipped and the others still count.
// Closed issues are dropped here because discover treats every loaded issue as open and would let
// them block others.
std::optional<std::vector<BeadsIssue>> BeadsProvider::loadFromJSONL(const QString& file) {
    const auto text = FileSystem::readText(file);
    if (!text) return std::nullopt;
    std::vector<BeadsIssue> issues;
    for (std::string_view line : ProviderText::nonEmptyLines(*text)) {
        auto issue = BeadsIssue::decode<BeadsIssue>(line);
        if (issue && issue->status != "closed") issues.push_back(std::move(*issue));
    }
    // A file with no usable line reports nothing, which discover handles like an empty list.
    if (issues.empty()) return std::nullopt;
    return issues;
}

}  // namespace corvane
