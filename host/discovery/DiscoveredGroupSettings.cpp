/*
 * Works out the settings a discovered group is shown with. `resolve` looks the group key up in the
 * deck entry and in the provider's defaults, brings both into the same type and then picks field
 * by field, so an override may set one field and leave the rest to the defaults. The two static
 * helpers supply the fallback label and the project suffix, working on UTF-16 text so that
 * characters outside ASCII are cased correctly.
 */
#include "host/discovery/DiscoveredGroupSettings.h"

#include <QtCore/QDir>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace corvane {
namespace {

// A provider's defaults in the shape of a deck override, so both resolve alike.
GroupTypeConfig asOverride(const GroupDefaults& defaults) {
    // Collapsed state and triggers stay unset here, as `resolve` reads them from the override
    // alone.
    GroupTypeConfig settings;
    settings.label = defaults.label;
    settings.color = defaults.color;
    settings.icon = defaults.icon;
    settings.promptTemplate = defaults.promptTemplate;
    settings.sortOrder = defaults.sortOrder;
    return settings;
}

// Presence decides, not content: an override set to an empty string still wins over the default.
template <class T>
std::optional<T> firstOf(const std::optional<T>& first, const std::optional<T>& second) {
    return first ? first : second;
}

// A character outside the Basic Multilingual Plane takes two UTF-16 units, which must be
// upper-cased together.
QString upperFirstCharacter(const QString& piece) {
    const qsizetype firstLength = piece.size() > 1 && piece.at(0).isHighSurrogate() ? 2 : 1;
    return piece.left(firstLength).toUpper() + piece.mid(firstLength);
}

}  // namespace

DiscoveredGroupSettings DiscoveredGroupSettings::resolve(const ToolProvider& provider, const ProviderConfig& entry,
                                                         const std::string& groupKey) {
    // A copy, since `entry` is const and the triggers are moved out at the end.
    GroupTypeConfig override;
    if (entry.groups) {
        if (auto found = entry.groups->find(groupKey); found != entry.groups->end()) override = found->second;
    }
    GroupTypeConfig defaults;
    const auto allDefaults = provider.groupDefaults();
    if (auto found = allDefaults.find(groupKey); found != allDefaults.end()) defaults = asOverride(found->second);

    DiscoveredGroupSettings settings;
    settings.label = firstOf(override.label, defaults.label).value_or(titleCase(groupKey));
    // The suffix goes on overridden labels too: "Branches" with the folder "~/work/app/" becomes
    // "Branches – app".
    if (entry.projectDir) settings.label += " \u2013 " + projectFolderName(*entry.projectDir);
    settings.color = firstOf(override.color, defaults.color).value_or(provider.defaultColor());
    settings.icon = firstOf(override.icon, defaults.icon).value_or(provider.defaultIcon());
    settings.promptTemplate = firstOf(override.promptTemplate, defaults.promptTemplate).value_or("{{name}}");
    settings.sortOrder = firstOf(firstOf(override.sortOrder, defaults.sortOrder), provider.defaultSortOrder());
    settings.collapsed = override.collapsed.value_or(true);
    settings.triggers = std::move(override.triggers);
    settings.triggerMatch = std::move(override.triggerMatch);
    return settings;
}

// Only the first character of a piece changes, so "myAPI-v2" gives "MyAPI V2"; a key of hyphens
// alone gives an empty label.
std::string DiscoveredGroupSettings::titleCase(std::string_view groupKey) {
    const QStringList pieces = QString::fromUtf8(groupKey.data(), static_cast<qsizetype>(groupKey.size()))
                                   .split(QLatin1Char('-'), Qt::SkipEmptyParts);
    QStringList titled;
    titled.reserve(pieces.size());
    for (const QString& piece : pieces) titled.push_back(upperFirstCharacter(piece));
    return titled.join(QLatin1Char(' ')).toStdString();
}

std::string DiscoveredGroupSettings::projectFolderName(std::string_view projectDir) {
    QString path = QString::fromUtf8(projectDir.data(), static_cast<qsizetype>(projectDir.size()));
    // Only a bare "~" or "~/" is expanded; "~name" is kept as an ordinary component.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) path = QDir::homePath() + path.mid(1);
    // A trailing slash makes no empty last component; the root stays "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    if (path == QLatin1String("/")) return "/";
    // Without a slash `lastIndexOf` gives -1, so the whole path is returned.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toStdString();
}

}  // namespace corvane
