/*
 * Finds the file of a named icon by searching an index of the theme folders held in memory. The
 * first search builds the index: the chosen theme, the themes it inherits and hicolor last, each
 * read from its index.theme and its sized folders. Along with it go the modification times of the
 * folders it came from; later searches compare these at intervals and rebuild everything when one
 * differs. A search goes through the themes in order, taking an exact size before the closest one,
 * and turns to the pixmap folders when no theme has the name.
 */
#include "host/platform/icons/IconTheme.h"

#include "host/platform/desktop/GSettingsReader.h"
#include "host/platform/files/XdgLocations.h"

#include <dirent.h>
#include <glib.h>
#include <sys/stat.h>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <set>
#include <tuple>
#include <utility>

namespace corvane {

namespace {

// The order is the preference between files of one icon in the same folder, png first. Candidates
// store a position in this array, which path() turns back into the suffix.
constexpr std::array extensions{std::string_view("png"), std::string_view("svg"), std::string_view("xpm")};
constexpr const char* fallbackTheme = "hicolor";

struct KeyFileFree {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

// A missing group or key gives an empty list: count stays 0, and g_strfreev accepts null.
std::vector<std::string> stringList(GKeyFile* file, const char* group, const char* key) {
    std::vector<std::string> values;
    gsize count = 0;
    gchar** list = g_key_file_get_string_list(file, group, key, &count, nullptr);
    for (gsize i = 0; i < count; ++i) values.emplace_back(list[i]);
    g_strfreev(list);
    return values;
}

std::string text(GKeyFile* file, const char* group, const char* key) {
    gchar* value = g_key_file_get_string(file, group, key, nullptr);
    if (value == nullptr) return {};
    std::string copy(value);
    g_free(value);
    return copy;
}

// The error tells a missing or malformed value from a real 0, as GLib returns 0 for both.
int integer(GKeyFile* file, const char* group, const char* key, int fallback) {
    GError* error = nullptr;
    const int value = g_key_file_get_integer(file, group, key, &error);
    if (error == nullptr) return value;
    g_error_free(error);
    return fallback;
}

std::optional<int> extensionRank(std::string_view suffix) {
    for (std::size_t rank = 0; rank < extensions.size(); ++rank)
        if (suffix == extensions[rank]) return static_cast<int>(rank);
    return std::nullopt;
}

// Only a known image suffix is cut: "firefox.png" becomes "firefox", while "org.gnome.Files" stays
// whole because "Files" is no image extension.
std::string withoutImageExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && extensionRank(name.substr(dot + 1))) name = name.substr(0, dot);
    return std::string(name);
}

// When a folder was last modified, to the millisecond; null when it is missing.
QDateTime modifiedAt(const struct stat& status) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(status.st_mtim.tv_sec) * 1000 +
                                          status.st_mtim.tv_nsec / 1'000'000);
}

QDateTime modified(const QString& folder) {
    struct stat status {};
    if (stat(QFile::encodeName(folder).constData(), &status) != 0) return QDateTime();
    return modifiedAt(status);
}

// Calls `visit` with the name of each file in the folder (a link to a file counts as one), in
// no particular order, and returns when the folder was last modified; nothing and null when it
// cannot be read. Most entries say what they are, so a theme's thousands of files are listed
// without asking for each one's status.
template <class Visit>
QDateTime forEachFileName(const QString& folder, Visit&& visit) {
    const QByteArray path = QFile::encodeName(folder);
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(opendir(path.constData()), closedir);
    // A folder that is there but cannot be listed keeps the time it has.
    if (!directory) return errno == ENOENT ? QDateTime() : modified(folder);
    struct stat folderStatus {};
    // The time is taken before the listing, so a file added while the folder is being read leaves
    // an older time here and the next check sees the change.
    if (fstat(dirfd(directory.get()), &folderStatus) != 0) return QDateTime();
    while (const dirent* entry = readdir(directory.get())) {
        bool file = entry->d_type == DT_REG;
        // Links have to be followed to learn what they point to, and some file systems report no
        // type at all. A broken link fails the status call and is left out.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat status {};
            file = fstatat(dirfd(directory.get()), entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
        }
        if (file) visit(std::string_view(entry->d_name));
    }
    return modifiedAt(folderStatus);
}

}  // namespace

// One sized folder of a theme, as its index file describes it.
struct IconTheme::Directory {
    enum class Type { fixed, scalable, threshold };
    Type type = Type::threshold;
    int size = 0;
    int scale = 1;
    int minSize = 0;
    int maxSize = 0;
    int threshold = 2;

    // An exact match by the folder's own rule: a threshold folder of size 48 with threshold 2
    // takes 46 to 50. Folders for scaled displays never match exactly, but still compete by
    // distance.
    bool matchesSize(int wanted) const {
        if (scale != 1) return false;
        switch (type) {
            case Type::fixed: return size == wanted;
            case Type::scalable: return minSize <= wanted && wanted <= maxSize;
            case Type::threshold: break;
        }
        return size - threshold <= wanted && wanted <= size + threshold;
    }

    // How far the folder's icons are from the wanted size in real pixels, so sizes are multiplied
    // by the scale. A fixed folder of 24 at scale 2 is 0 away from 48; a scalable one of 16 to 256
    // at scale 1 is 44 away from 300.
    int sizeDistance(int wanted) const {
        switch (type) {
            case Type::fixed: return std::abs(size * scale - wanted);
            case Type::scalable:
                if (wanted < minSize * scale) return minSize * scale - wanted;
                if (wanted > maxSize * scale) return wanted - maxSize * scale;
                return 0;
            case Type::threshold: break;
        }
        if (wanted < (size - threshold) * scale) return minSize * scale - wanted;
        if (wanted > (size + threshold) * scale) return wanted - maxSize * scale;
        return 0;
    }
};

// A file of an icon in a theme, and where its folder stands in the theme's order.
// Its path is put together only for the file a search picks: a theme holds thousands.
struct IconTheme::Candidate {
    int directory;
    int baseFolder;
    int extension;

    // Breaks ties between equally good sizes: the directory listed earlier in the theme index
    // wins, then the earlier base folder, then the preferred extension. Directory 3 in base folder
    // 1 thus comes before directory 4 in base folder 0.
    auto order() const { return std::tie(directory, baseFolder, extension); }
};

struct IconTheme::Theme {
    std::string name;
    std::vector<std::string> inherits;
    std::vector<Directory> directories;
    // The folder of each directory within the theme ("48x48/apps"), in the same order.
    std::vector<std::string> subfolders;
    // Keyed by file name without extension, so "firefox.png" and "firefox.svg" are two candidates
    // under "firefox". The candidates hold indexes into directories and into the search's base
    // folders, whose order must not change while the index lives.
    std::unordered_map<std::string, std::vector<Candidate>> icons;

    // The file of the candidate for the icon `iconName`.
    QString path(const Search& search, const Candidate& candidate, const std::string& iconName) const;
};

IconTheme::IconTheme(Search search, Clock& clock) : search_(std::move(search)), clock_(&clock) {}
// The destructor and the moves are defined here because Theme is complete only in this file.
IconTheme::~IconTheme() = default;
IconTheme::IconTheme(IconTheme&&) noexcept = default;
IconTheme& IconTheme::operator=(IconTheme&&) noexcept = default;

// The user's own folders come before the system's, an order that decides which index.theme is read
// and which of two otherwise equal files wins. The theme name is left open until the index is
// first built.
IconTheme::Search IconTheme::desktopSearch() {
    Search search;
    search.baseFolders = {XdgLocations::homeDirectory() + QStringLiteral("/.icons"),
                          XdgLocations::dataHome() + QStringLiteral("/icons")};
    for (const QString& data : XdgLocations::dataDirectories()) {
        search.baseFolders.push_back(data + QStringLiteral("/icons"));
        search.pixmapFolders.push_back(data + QStringLiteral("/pixmaps"));
    }
    search.desktopTheme = true;
    return search;
}

std::optional<QString> IconTheme::find(std::string_view iconName, int size) {
    const std::string name = withoutImageExtension(iconName);
    // A name with a slash is a path, not a theme icon, and must not reach the paths put together
    // below. The name is empty for input such as ".png".
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    refreshIfStale();
    // A theme is searched at all its sizes before the next one is tried, so a 16 pixel icon of the
    // user's theme wins over an exact 48 in hicolor.
    for (const Theme& theme : themes_) {
        if (auto path = findIn(search_, theme, name, size)) return path;
    }
    return findPixmap(name);
}

std::uint64_t IconTheme::changeStamp() {
    // Before the first search nothing was found that could have changed.
    if (checkedAt_) refreshIfStale();
    return indexRebuilds_;
}

// Does nothing within recheckInterval of the last check, so a burst of searches costs one round of
// status calls. The first call builds the index without counting a rebuild, since no earlier
// answer could have changed.
void IconTheme::refreshIfStale() {
    const auto now = clock_->monotonicNow();
    if (checkedAt_ && now - *checkedAt_ < recheckInterval) return;
    const bool first = !checkedAt_;
    checkedAt_ = now;
    if (!first) {
        bool changed = false;
        // A folder's time moves when entries are added, removed or renamed in it, not when a
        // file's contents are rewritten. Folders that were missing are listed with a null time, so
        // their appearance counts as a change too.
        for (const auto& [folder, time] : indexedFolders_) {
            if (modified(folder) != time) {
                changed = true;
                break;
            }
        }
        if (!changed) return;
        ++indexRebuilds_;
    }
    buildIndex();
}

void IconTheme::buildIndex() {
    // The desktop setting is read for the first build only; later rebuilds keep the name found
    // then. Without a setting the name is empty and hicolor alone is searched.
    if (std::exchange(search_.desktopTheme, false))
        search_.themeName = GSettingsReader::text("org.gnome.desktop.interface", "icon-theme").value_or("");
    themes_.clear();
    indexedFolders_.clear();
    // Base folders are recorded whether or not they exist, so that a theme installed into one
    // later is noticed.
    for (const QString& base : search_.baseFolders) indexedFolders_.emplace_back(base, modified(base));
    // The user's theme, what it inherits (depth first, each once), then hicolor.
    std::vector<std::string> pending;
    if (!search_.themeName.empty()) pending.push_back(search_.themeName);
    std::set<std::string> seen;
    while (!pending.empty()) {
        const std::string name = pending.front();
        pending.erase(pending.begin());
        // An inherited hicolor is skipped here so that it stays last, and the set of seen names
        // ends cycles of themes that inherit each other.
        if (name == fallbackTheme || !seen.insert(name).second) continue;
        auto theme = readTheme(name);
        if (!theme) continue;
        // Parents go to the front of the queue, which makes the walk depth first: if A inherits B
        // and C, and B inherits D, the order is A, B, D, C.
        pending.insert(pending.begin(), theme->inherits.begin(), theme->inherits.end());
        themes_.push_back(std::move(*theme));
    }
    if (auto hicolor = readTheme(fallbackTheme)) themes_.push_back(std::move(*hicolor));
}

std::optional<IconTheme::Theme> IconTheme::readTheme(const std::string& name) {
    const QString themeFolder = QString::fromStdString(name);
    std::unique_ptr<GKeyFile, KeyFileFree> index(g_key_file_new());
    // Theme indexes separate their lists with commas.
    g_key_file_set_list_separator(index.get(), ',');
    bool found = false;
    // The first base folder with a readable index describes the theme for all of them; icons are
    // still collected from every base folder that holds the theme.
    for (const QString& base : search_.baseFolders) {
        const QString path = base + QLatin1Char('/') + themeFolder + QStringLiteral("/index.theme");
        if (QFileInfo::exists(path) &&
            g_key_file_load_from_file(index.get(), QFile::encodeName(path).constData(), G_KEY_FILE_NONE, nullptr)) {
            found = true;
            break;
        }
    }
    if (!found) return std::nullopt;

    // Most base folders hold no folder of the theme, whose hundreds of sized folders (hicolor
    // names 650) are then not looked for there; the theme's folder being made is a change.
    std::vector<bool> holdsTheme;
    for (const QString& base : search_.baseFolders) {
        const QString folder = base + QLatin1Char('/') + themeFolder;
        const QDateTime time = modified(folder);
        indexedFolders_.emplace_back(folder, time);
        holdsTheme.push_back(!time.isNull());
    }

    Theme theme;
    theme.name = name;
    theme.inherits = stringList(index.get(), "Icon Theme", "Inherits");
    std::vector<std::string> subfolders = stringList(index.get(), "Icon Theme", "Directories");
    for (std::string& scaled : stringList(index.get(), "Icon Theme", "ScaledDirectories"))
        subfolders.push_back(std::move(scaled));
    for (const std::string& subfolder : subfolders) {
        const char* group = subfolder.c_str();
        // A directory that is listed but has no group of its own is skipped before anything is
        // added, which keeps directories and subfolders the same length.
        if (!g_key_file_has_group(index.get(), group)) continue;
        Directory directory;
        directory.size = integer(index.get(), group, "Size", 0);
        directory.scale = integer(index.get(), group, "Scale", 1);
        // Size must be read first, as it stands in for missing limits: Size=48 alone gives a range
        // of 48 to 48.
        directory.minSize = integer(index.get(), group, "MinSize", directory.size);
        directory.maxSize = integer(index.get(), group, "MaxSize", directory.size);
        directory.threshold = integer(index.get(), group, "Threshold", 2);
        // A missing or unknown type leaves the directory a threshold one.
        const std::string type = text(index.get(), group, "Type");
        if (type == "Fixed") directory.type = Directory::Type::fixed;
        else if (type == "Scalable") directory.type = Directory::Type::scalable;
        const int directoryIndex = static_cast<int>(theme.directories.size());
        theme.directories.push_back(directory);
        theme.subfolders.push_back(subfolder);

        for (int base = 0; base < search_.baseFolders.size(); ++base) {
            if (!holdsTheme[static_cast<std::size_t>(base)]) continue;
            const QString folder = search_.baseFolders[base] + QLatin1Char('/') + themeFolder + QLatin1Char('/') +
                                   QString::fromStdString(subfolder);
            const QDateTime time = forEachFileName(folder, [&](std::string_view fileName) {
                const std::size_t dot = fileName.rfind('.');
                // Hidden files are no icons.
                if (fileName.starts_with('.') || dot == std::string_view::npos) return;
                const auto rank = extensionRank(fileName.substr(dot + 1));
                if (!rank) return;
                theme.icons[std::string(fileName.substr(0, dot))].push_back({directoryIndex, base, *rank});
            });
            // Recorded even when the folder is missing, so that creating it later triggers a
            // rebuild.
            indexedFolders_.emplace_back(folder, time);
        }
    }
    return theme;
}

QString IconTheme::Theme::path(const Search& search, const Candidate& candidate, const std::string& iconName) const {
    const std::string_view extension = extensions[static_cast<std::size_t>(candidate.extension)];
    return search.baseFolders[candidate.baseFolder] + QLatin1Char('/') + QString::fromStdString(name) +
           QLatin1Char('/') + QString::fromStdString(subfolders[static_cast<std::size_t>(candidate.directory)]) +
           QLatin1Char('/') + QString::fromStdString(iconName) + QLatin1Char('.') +
           QLatin1String(extension.data(), static_cast<qsizetype>(extension.size()));
}

// Looks at every candidate once. An exact match is returned whenever there is one; otherwise the
// smallest distance wins, and order() settles ties in both cases. The result is absent only when
// the theme has no file of that name.
std::optional<QString> IconTheme::findIn(const Search& search, const Theme& theme, const std::string& name, int size) {
    const auto icon = theme.icons.find(name);
    if (icon == theme.icons.end()) return std::nullopt;
    const Candidate* exact = nullptr;
    const Candidate* closest = nullptr;
    int closestDistance = INT_MAX;
    for (const Candidate& candidate : icon->second) {
        const Directory& directory = theme.directories[static_cast<std::size_t>(candidate.directory)];
        if (directory.matchesSize(size)) {
            if (!exact || candidate.order() < exact->order()) exact = &candidate;
            continue;
        }
        const int distance = directory.sizeDistance(size);
        if (distance < closestDistance || (distance == closestDistance && candidate.order() < closest->order())) {
            closest = &candidate;
            closestDistance = distance;
        }
    }
    if (exact) return theme.path(search, *exact, name);
    return closest ? std::optional(theme.path(search, *closest, name)) : std::nullopt;
}

// These folders are not indexed but asked on disk at each call, and size plays no part. An earlier
// folder wins over a better extension: an xpm in the first is taken before a png in the second.
std::optional<QString> IconTheme::findPixmap(const std::string& name) const {
    for (const QString& folder : search_.pixmapFolders) {
        for (const std::string_view extension : extensions) {
            const QString path = folder + QLatin1Char('/') + QString::fromStdString(name) + QLatin1Char('.') +
                                 QLatin1String(extension.data(), static_cast<qsizetype>(extension.size()));
            if (QFileInfo(path).isFile()) return path;
        }
    }
    return std::nullopt;
}

}  // namespace corvane
