/*
 * Extracts the launchers pinned to Plasma's task managers from the text of its applets file and
 * turns them into desktop-entry ids. readGroups() parses the whole text first, because a task
 * manager's plugin and its launchers stand in two different groups; launchers() then joins them by
 * group name. desktopId() and preferredKind() each interpret a single launcher and return nothing
 * for forms they do not handle.
 */
#include "host/platform/applications/PlasmaLaunchers.h"

#include "host/platform/files/XdgLocations.h"

#include <QtCore/QUrl>

#include <algorithm>
#include <map>

namespace corvane::PlasmaLaunchers {

namespace {

constexpr std::string_view settingsGroupSuffix = "[Configuration][General]";
constexpr std::string_view desktopSuffix = ".desktop";

bool isTaskManager(std::string_view plugin) {
    return plugin == "org.kde.plasma.taskmanager" || plugin == "org.kde.plasma.icontasks";
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

std::vector<std::string> commaSeparated(std::string_view text) {
    std::vector<std::string> items;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        // Blank items are dropped: "a, ,b," gives "a" and "b".
        const std::string_view item = trimmed(text.substr(0, comma));
        if (!item.empty()) items.emplace_back(item);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return items;
}

// What the applets file says of each group: its plugin and its launchers, where it has them.
struct PlasmaGroup {
    std::string plugin;
    std::optional<std::string> launchers;
};

std::map<std::string, PlasmaGroup> readGroups(std::string_view text) {
    std::map<std::string, PlasmaGroup> groups;
    std::string current;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.starts_with('[')) {
            // The name keeps its brackets, since launchers() appends a bracketed suffix to it.
            // Keys before the first header land under the empty name, and a repeated key replaces
            // the earlier value.
            current = std::string(line);
        } else if (line.starts_with("plugin=")) {
            groups[current].plugin = std::string(trimmed(line.substr(7)));
        } else if (line.starts_with("launchers=")) {
            groups[current].launchers = std::string(line.substr(10));
        }
    }
    return groups;
}

}  // namespace

QString appletsFilePath() {
    return XdgLocations::configHome() + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc");
}

std::optional<std::vector<std::string>> launchers(std::string_view appletsText) {
    const std::map<std::string, PlasmaGroup> groups = readGroups(appletsText);
    std::optional<std::vector<std::string>> found;
    for (const auto& [name, group] : groups) {
        if (!isTaskManager(group.plugin)) continue;
        // The result is present from the first task manager on: an empty list means that nothing
        // is pinned, an absent one that there is no task manager.
        if (!found) found.emplace();
        // For the group [Containments][2][Applets][5] this looks up
        // [Containments][2][Applets][5][Configuration][General].
        const auto settings = groups.find(name + std::string(settingsGroupSuffix));
        if (settings == groups.end() || !settings->second.launchers) continue;
        for (std::string& launcher : commaSeparated(*settings->second.launchers)) {
            // Several task managers may pin the same launcher; its first place is kept. Groups
            // come in the map's text order, so [10] precedes [2].
            if (std::ranges::find(*found, launcher) == found->end()) found->push_back(std::move(launcher));
        }
    }
    return found;
}

std::optional<std::string> desktopId(std::string_view launcher) {
    std::string_view name;
    if (launcher.starts_with("applications:")) {
        // The suffix is optional here: "applications:org.kde.dolphin.desktop" and the same without
        // ".desktop" both give "org.kde.dolphin".
        name = launcher.substr(13);
    } else if (launcher.starts_with("file:")) {
        const QUrl url(QString::fromUtf8(launcher.data(), static_cast<qsizetype>(launcher.size())));
        if (!url.isLocalFile()) return std::nullopt;
        const std::string path = url.toLocalFile().toStdString();
        const std::size_t slash = path.rfind('/');
        std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
        // A path ending in /foot.desktop gives "foot"; unlike in the branch above, a name without
        // the suffix is refused.
        if (!file.ends_with(desktopSuffix)) return std::nullopt;
        file.resize(file.size() - desktopSuffix.size());
        if (file.empty()) return std::nullopt;
        return file;
    } else {
        return std::nullopt;
    }
    if (name.ends_with(desktopSuffix)) name.remove_suffix(desktopSuffix.size());
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

std::optional<std::string> preferredKind(std::string_view launcher) {
    constexpr std::string_view prefix = "preferred://";
    if (!launcher.starts_with(prefix) || launcher.size() == prefix.size()) return std::nullopt;
    return std::string(launcher.substr(prefix.size()));
}

}  // namespace corvane::PlasmaLaunchers
