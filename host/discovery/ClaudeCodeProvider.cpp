/*
 * Lists the Markdown commands, agents and skills in the home folder's ".claude" and in installed
 * plugins, and hands them out in pages. discover scans everything, splits the items by group key,
 * sorts each group by label and keeps the full groups in cachedGroups_, returning the first page
 * of each. fetchMore reads only that cache, so it needs an earlier discover on the same object,
 * and a new discover replaces what it serves. A cursor is the decimal index of the first item not
 * yet delivered. An unreadable folder or file is logged and skipped without ending the scan.
 */
#include "host/discovery/ClaudeCodeProvider.h"

#include "core/model/GlobMatcher.h"
#include "core/model/GraphemeText.h"
#include "host/discovery/FrontmatterParser.h"
#include "host/discovery/ProviderJSON.h"
#include "host/discovery/ProviderText.h"
#include "host/platform/files/FileSystem.h"

#include <unicode/coll.h>
#include <unicode/unistr.h>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>

#include <algorithm>
#include <charconv>
#include <memory>

namespace corvane {

namespace {

// Errors are logged at Qt's critical level.
Q_LOGGING_CATEGORY(lcClaudeCode, "corvane.ClaudeCodeProvider")

// Claude Code's registry of installed plugins: plugin key → its installs.
struct PluginInstall {
    // The folder that scanPlugins searches for "commands", "agents" and "skills".
    std::string installPath;
};

struct InstalledPlugins {
    // A key may carry a suffix after "@"; scanPlugins uses the part before it as the plugin's
    // name.
    std::map<std::string, std::vector<PluginInstall>> plugins;
};

// Plugin items carry their plugin's name as group key, so a key other than these three is counted
// as a plugin's.
bool isUserGroup(const std::string& groupKey) {
    return groupKey == "commands" || groupKey == "agents" || groupKey == "skills";
}

// The folder's entry names in a stable order, or nothing (logged) when it cannot be listed.
// A missing folder has no entries and is not logged.
std::optional<QStringList> listFolder(const QString& folder) {
    if (!FileSystem::exists(folder)) return QStringList{};
    auto names = FileSystem::entryNames(folder);
    if (!names) {
        qCCritical(lcClaudeCode, "Could not list directory: %s", qUtf8Printable(folder));
        return std::nullopt;
    }
    // This order also settles ties later: sortByLabel is stable, so items of a group with equal
    // labels stay in scan order.
    names->sort();
    return *names;
}

// The front matter of a file, or nothing (logged) when the file cannot be read as UTF-8.
// A file without front matter has an empty one.
std::optional<std::map<std::string, std::string>> readFrontmatter(const QString& path) {
    auto text = FileSystem::readText(path);
    if (!text) {
        qCCritical(lcClaudeCode, "Could not read file: %s", qUtf8Printable(path));
        return std::nullopt;
    }
    return FrontmatterParser::parse(*text).value_or(std::map<std::string, std::string>{});
}

std::optional<std::string> valueOf(const std::map<std::string, std::string>& frontmatter, const std::string& key) {
    const auto found = frontmatter.find(key);
    return found == frontmatter.end() ? std::nullopt : std::optional(found->second);
}

bool disablesModelInvocation(const std::map<std::string, std::string>& frontmatter) {
    // Only the exact value "true" counts; a missing key leaves the item listed.
    return valueOf(frontmatter, "disable-model-invocation") == "true";
}

// The file name without its extension; a hidden file's leading dot is no extension.
std::pair<QString, QString> splitExtension(const QString& fileName) {
    // "a.b.md" gives "a.b" and "md". For ".md" the dot is at 0, so the whole name is the base, the
    // extension is empty and scanDirectory passes it over.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot <= 0) return {fileName, QString()};
    return {fileName.left(dot), fileName.mid(dot + 1)};
}

// A plugin item (one with a prompt override) shows its description in its label too.
DiscoveredItem makeItem(const std::string& name, const std::string& groupKey, std::string label,
                        std::optional<std::string> description,
                        const std::function<std::string(const std::string&)>& promptOverride,
                        const QString& sourcePath) {
    DiscoveredItem item;
    item.name = name;
    item.groupKey = groupKey;
    if (promptOverride) {
        // Has to run before description is moved into the item below. "Review Code" with the
        // description "Checks a diff" becomes "**Review Code** - Checks a diff".
        if (description) label = "**" + label + "** - " + *description;
        item.promptOverride = promptOverride(name);
    }
    item.displayLabel = std::move(label);
    item.description = std::move(description);
    item.sourcePath = sourcePath.toStdString();
    return item;
}

// A cursor as this provider writes it: decimal digits with an optional sign.
std::optional<std::int64_t> readOffset(std::string_view cursor) {
    // std::from_chars accepts a minus sign but no plus, so the plus is removed first. "+20" gives
    // 20, while "20x" fails because parsing stops before the end, and a number too large for 64
    // bits fails with an error. "-5" is read as -5 and left for fetchMore to refuse.
    if (cursor.starts_with('+')) cursor.remove_prefix(1);
    std::int64_t offset = 0;
    const auto [end, error] = std::from_chars(cursor.data(), cursor.data() + cursor.size(), offset);
    if (cursor.empty() || error != std::errc{} || end != cursor.data() + cursor.size()) return std::nullopt;
    return offset;
}

}  // namespace

// The two specialisations stand outside the unnamed namespace because a template can be
// specialised only in a namespace that encloses it. They must also come before
// readInstalledPlugins, whose decode call uses them.
template <>
struct codec::Record<PluginInstall> {
    // The path is required, so a single install without it makes the whole registry undecodable
    // and no plugin is listed.
    static constexpr auto fields = codec::fields(codec::required("installPath", &PluginInstall::installPath));
};

template <>
struct codec::Record<InstalledPlugins> {
    static constexpr auto fields = codec::fields(codec::required("plugins", &InstalledPlugins::plugins));
};

namespace {

std::optional<InstalledPlugins> readInstalledPlugins(const QString& path) {
    const auto text = FileSystem::readText(path);
    if (!text) return std::nullopt;
    auto registry = ProviderJSON::decode<InstalledPlugins>(*text);
    if (!registry) return std::nullopt;
    return std::move(*registry);
}

}  // namespace

ClaudeCodeProvider::ClaudeCodeProvider(std::string sortLocale) : sortLocale_(std::move(sortLocale)) {}

std::string ClaudeCodeProvider::displayName() const { return "Claude Code"; }
std::string ClaudeCodeProvider::defaultIcon() const { return "puzzlepiece.extension"; }
std::string ClaudeCodeProvider::defaultColor() const { return "#F59E0B"; }
std::optional<std::string> ClaudeCodeProvider::defaultSortOrder() const { return "alpha"; }

std::map<std::string, GroupDefaults> ClaudeCodeProvider::groupDefaults() const {
    // Only the three user groups have defaults here; plugin groups are named after whatever
    // plugins are installed.
    return {
        {"commands", {"Commands", "#8B5CF6", "terminal", "/{{name}}", std::nullopt}},
        {"agents", {"Agents", "#3B82F6", "person.crop.circle", "/{{name}}", std::nullopt}},
        {"skills", {"Skills", "#10B981", "lightbulb", "/{{name}}", std::nullopt}},
    };
}

std::vector<std::string> ClaudeCodeProvider::defaultGroupOrder() const { return {"commands", "agents", "skills", "*"}; }

// Skips the empty words that doubled or outer hyphens leave and changes only each word's first
// character: "fix--API-docs" becomes "Fix API Docs".
std::string ClaudeCodeProvider::titleCase(std::string_view name) {
    std::string title;
    for (std::string_view word : ProviderText::split(name, '-')) {
        if (word.empty()) continue;
        const std::string_view first = GraphemeText::prefix(word, 1);
        std::string upper;
        // The root locale keeps the result independent of the machine's language; under Turkish
        // rules "i" would become a dotted capital. The upper-case form can differ in length from
        // the original, so the rest of the word is cut by the original's size.
        icu::UnicodeString::fromUTF8(first).toUpper(icu::Locale::getRoot()).toUTF8String(upper);
        if (!title.empty()) title += ' ';
        title += upper;
        title += word.substr(first.size());
    }
    return title;
}

DiscoveryPage ClaudeCodeProvider::discover(const ProviderConfig& config) {
    const QDir claudeDir(QDir::home().filePath(QStringLiteral(".claude")));
    if (!FileSystem::exists(claudeDir.path())) {
        qCWarning(lcClaudeCode, "Claude Code provider: %s does not exist, so it lists nothing",
                  qUtf8Printable(claudeDir.path()));
        // Without this, fetchMore would go on serving the groups of an earlier scan.
        cachedGroups_.clear();
        return {};
    }
    std::vector<DiscoveredItem> items;
    // The empty prompt override marks these as user items, so makeItem leaves their labels plain
    // and sets no promptOverride.
    std::ranges::move(scanDirectory(claudeDir.filePath(QStringLiteral("commands")), "commands", config, {}),
                      std::back_inserter(items));
    std::ranges::move(scanDirectory(claudeDir.filePath(QStringLiteral("agents")), "agents", config, {}),
                      std::back_inserter(items));
    std::ranges::move(scanSkillsDirectory(claudeDir.filePath(QStringLiteral("skills")), "skills", config, {}),
                      std::back_inserter(items));
    std::ranges::move(scanPlugins(claudeDir.path(), config), std::back_inserter(items));

    // Counted before the loop below moves the items out, while their group keys can still be read.
    const auto userItems = std::ranges::count_if(items, [](const auto& item) { return isUserGroup(item.groupKey); });
    qCInfo(lcClaudeCode, "Discovered %ld Claude Code items (%ld user, %ld from plugins)",
           static_cast<long>(items.size()), static_cast<long>(userItems),
           static_cast<long>(items.size()) - static_cast<long>(userItems));

    cachedGroups_.clear();
    for (DiscoveredItem& item : items) cachedGroups_[item.groupKey].push_back(std::move(item));
    DiscoveryPage page;
    for (auto& [groupKey, group] : cachedGroups_) {
        sortByLabel(group);
        const auto size = static_cast<std::int64_t>(group.size());
        // Copied, not moved, because the cache must keep the whole group for fetchMore.
        std::copy_n(group.begin(), std::min(size, pageSize), std::back_inserter(page.items));
        page.totalCounts[groupKey] = size;
        // A group of exactly pageSize items gets no cursor, since nothing remains to fetch.
        if (size > pageSize) page.cursors[groupKey] = std::to_string(pageSize);
    }
    return page;
}

// Ignores the configuration, so a changed filter shows only after the next discover. An unknown
// group, an unreadable cursor, an offset at or past the end or a limit below 1 gives an empty
// page.
DiscoveryPage ClaudeCodeProvider::fetchMore(const ProviderConfig&, const std::string& groupKey,
                                            const std::string& cursor, std::int64_t limit) {
    const auto group = cachedGroups_.find(groupKey);
    if (group == cachedGroups_.end()) return {};
    const std::optional<std::int64_t> offset = readOffset(cursor);
    // Cursors are offsets this provider wrote; a negative one is no position in the group.
    if (!offset || *offset < 0) return {};
    const auto size = static_cast<std::int64_t>(group->second.size());
    if (*offset >= size) return {};
    // The offset is below size here, so the difference is at least 1. With 25 items, offset 20 and
    // limit 10, take is 5 and no cursor follows; with limit 3 the next cursor is "23".
    const std::int64_t take = std::min(size - *offset, limit);
    if (take < 1) return {};

    DiscoveryPage page;
    const auto first = group->second.begin() + *offset;
    page.items.assign(first, first + take);
    const bool hasMore = *offset + take < size;
    if (hasMore) page.cursors[groupKey] = std::to_string(*offset + take);
    page.totalCounts[groupKey] = size;
    qCInfo(lcClaudeCode, "fetchMore(%s): offset=%ld returning %ld items, hasMore=%s", groupKey.c_str(),
           static_cast<long>(*offset), static_cast<long>(take), hasMore ? "true" : "false");
    return page;
}

std::vector<DiscoveredItem> ClaudeCodeProvider::scanDirectory(const QString& folder, const std::string& groupKey,
                                                              const ProviderConfig& config,
                                                              const PromptOverride& promptOverride) const {
    const auto entries = listFolder(folder);
    if (!entries) return {};
    std::vector<DiscoveredItem> items;
    for (const QString& entry : *entries) {
        const auto [baseName, extension] = splitExtension(entry);
        // The comparison is case-sensitive, so "notes.MD" is skipped.
        if (extension != u"md") continue;
        const std::string name = baseName.toStdString();
        // Filtering by name first avoids reading files that would be dropped anyway.
        if (!config.shouldInclude(name)) continue;
        const QString path = QDir(folder).filePath(entry);
        const auto frontmatter = readFrontmatter(path);
        // A file that cannot be read is dropped by itself; one without front matter is kept, with
        // no description.
        if (!frontmatter || disablesModelInvocation(*frontmatter)) continue;
        items.push_back(
            makeItem(name, groupKey, titleCase(name), valueOf(*frontmatter, "description"), promptOverride, path));
    }
    return items;
}

std::vector<DiscoveredItem> ClaudeCodeProvider::scanSkillsDirectory(const QString& folder, const std::string& groupKey,
                                                                    const ProviderConfig& config,
                                                                    const PromptOverride& promptOverride) const {
    const auto entries = listFolder(folder);
    if (!entries) return {};
    std::vector<DiscoveredItem> items;
    for (const QString& entry : *entries) {
        const QDir skill(QDir(folder).filePath(entry));
        const QString skillFile = skill.filePath(QStringLiteral("SKILL.md"));
        // Stray files and folders without a SKILL.md are passed over silently.
        if (!QFileInfo(skill.path()).isDir() || !FileSystem::exists(skillFile)) continue;
        const std::string name = entry.toStdString();
        if (!config.shouldInclude(name)) continue;
        const auto frontmatter = readFrontmatter(skillFile);
        if (!frontmatter || disablesModelInvocation(*frontmatter)) continue;
        // The front matter's name affects only the label. Filtering and the item's own name, which
        // the plugin prompt is built from, use the folder name.
        const std::string displayName = valueOf(*frontmatter, "name").value_or(name);
        // Only hyphenated names are reshaped: "code-review" becomes "Code Review", while "PDF
        // tools" or "review" stays as written.
        std::string label = displayName.find('-') != std::string::npos ? titleCase(displayName) : displayName;
        items.push_back(makeItem(name, groupKey, std::move(label), valueOf(*frontmatter, "description"), promptOverride,
                                 skillFile));
    }
    return items;
}

std::vector<DiscoveredItem> ClaudeCodeProvider::scanPlugins(const QString& claudeDir,
                                                            const ProviderConfig& config) const {
    const QString registryPath = QDir(claudeDir).filePath(QStringLiteral("plugins/installed_plugins.json"));
    const auto registry = readInstalledPlugins(registryPath);
    if (!registry) {
        qCInfo(lcClaudeCode, "No installed_plugins.json found or could not parse");
        return {};
    }

    std::vector<DiscoveredItem> items;
    for (const auto& [key, installs] : registry->plugins) {
        if (installs.empty()) continue;
        // Without an "@", find returns npos and substr keeps the whole key. "tools@market" gives
        // "tools"; keys that share this part share a group.
        const std::string plugin = key.substr(0, key.find('@'));
        // The scans below apply the same filter to each item's name, so a plugin item is listed
        // only if both names pass.
        if (!config.shouldInclude(plugin)) {
            qCDebug(lcClaudeCode, "Filtered out plugin: %s", plugin.c_str());
            continue;
        }
        // Only the first install is scanned; the check for an empty list above guarantees there is
        // one.
        const QDir base(QString::fromStdString(installs.front().installPath));
        // Captures plugin by reference, so it must not outlive this loop pass. For plugin "tools"
        // and item "lint" it gives "/tools:lint {{what}}".
        const PromptOverride prompt = [&plugin](const std::string& name) {
            return "/" + plugin + ":" + name + " {{what}}";
        };
        auto commands = scanDirectory(base.filePath(QStringLiteral("commands")), plugin, config, prompt);
        auto agents = scanDirectory(base.filePath(QStringLiteral("agents")), plugin, config, prompt);
        auto skills = scanSkillsDirectory(base.filePath(QStringLiteral("skills")), plugin, config, prompt);
        if (commands.empty() && agents.empty() && skills.empty()) continue;
        qCDebug(lcClaudeCode, "Plugin %s: %ld commands, %ld agents, %ld skills", plugin.c_str(),
                static_cast<long>(commands.size()), static_cast<long>(agents.size()), static_cast<long>(skills.size()));
        for (auto* found : {&commands, &agents, &skills}) std::ranges::move(*found, std::back_inserter(items));
    }
    return items;
}

void ClaudeCodeProvider::sortByLabel(std::vector<DiscoveredItem>& items) const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale(sortLocale_.c_str()), status));
    if (U_FAILURE(status) || !collator) {
        // Without a collator for the locale, labels are compared byte by byte, which puts "Zoo"
        // before "apple".
        std::ranges::stable_sort(items, {}, &DiscoveredItem::displayLabel);
        return;
    }
    // Letter case is a tertiary difference: compared up to accents, not beyond.
    collator->setStrength(icu::Collator::SECONDARY);
    // "lint" and "Lint" compare equal, so the stable sort leaves them in the order they were
    // found.
    std::ranges::stable_sort(items, [&collator](const DiscoveredItem& a, const DiscoveredItem& b) {
        // ICU functions do nothing when handed a failed status, so each comparison starts with a
        // fresh one.
        UErrorCode compareStatus = U_ZERO_ERROR;
        return collator->compareUTF8(a.displayLabel, b.displayLabel, compareStatus) == UCOL_LESS;
    });
}

}  // namespace corvane
