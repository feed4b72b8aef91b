/*
 * Looks up application entries in an ordered list of folders, where an earlier folder takes
 * precedence over a later one. locate() builds a file name from the id and stops at the first
 * match, while all() walks the folders and remembers the ids it met; both parse through
 * readEntry(). A match that cannot be used still claims its id, so a user's entry marked Hidden
 * removes a system one.
 */
#include "host/platform/applications/DesktopEntryFiles.h"

#include "host/platform/files/XdgLocations.h"

#include <glib.h>
#include <sys/stat.h>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <memory>
#include <set>

namespace corvane {

namespace {

constexpr const char* entryGroup = "Desktop Entry";
constexpr std::string_view entrySuffix = ".desktop";

struct KeyFileFree {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

std::string text(GKeyFile* file, const char* key, bool localized) {
    // GLib returns a string the caller owns, so it is copied and freed here. A missing key and an
    // unreadable value both end up as an empty string.
    gchar* value = localized ? g_key_file_get_locale_string(file, entryGroup, key, nullptr, nullptr)
                             : g_key_file_get_string(file, entryGroup, key, nullptr);
    if (value == nullptr) return {};
    std::string copy(value);
    g_free(value);
    return copy;
}

// The file name of the program an Exec line starts (its first, possibly quoted, word).
std::string executableOf(const std::string& exec) {
    gint count = 0;
    gchar** words = nullptr;
    // The line "/opt/My App/run" %U, with its quotes, splits into /opt/My App/run and %U, which
    // gives "run". On a parse error, which an empty line also is, there are no words to free.
    if (!g_shell_parse_argv(exec.c_str(), &count, &words, nullptr)) return {};
    std::string program = count > 0 ? words[0] : "";
    g_strfreev(words);
    const std::size_t slash = program.rfind('/');
    return slash == std::string::npos ? program : program.substr(slash + 1);
}

// A plain file name: no folder separators, not hidden, not empty.
bool isPlainId(std::string_view id) {
    return !id.empty() && id.front() != '.' && id.find('/') == std::string_view::npos;
}

// The application entry in the file at `path`; absent when it cannot be read, is hidden or is
// no application.
std::optional<DesktopEntry> readEntry(std::string id, const QString& path) {
    std::unique_ptr<GKeyFile, KeyFileFree> file(g_key_file_new());
    if (!g_key_file_load_from_file(file.get(), QFile::encodeName(path).constData(), G_KEY_FILE_NONE, nullptr))
        return std::nullopt;
    // An absent Hidden key reads as false, so an entry need not have it.
    if (text(file.get(), "Type", false) != "Application" ||
        g_key_file_get_boolean(file.get(), entryGroup, "Hidden", nullptr)) {
        return std::nullopt;
    }
    return DesktopEntry{std::move(id), text(file.get(), "Name", true), text(file.get(), "Icon", true),
                        text(file.get(), "StartupWMClass", false), executableOf(text(file.get(), "Exec", false))};
}

}  // namespace

DesktopEntryFiles DesktopEntryFiles::fromEnvironment() {
    // The user's folder has to come first, since lookups let the earlier folder win.
    QStringList folders{XdgLocations::dataHome() + QStringLiteral("/applications")};
    for (const QString& data : XdgLocations::dataDirectories())
        folders.push_back(data + QStringLiteral("/applications"));
    return DesktopEntryFiles(std::move(folders));
}

std::optional<DesktopEntry> DesktopEntryFiles::find(std::string_view desktopId) const {
    auto found = locate(desktopId);
    if (!found) return std::nullopt;
    return std::move(found->entry);
}

std::optional<DesktopEntryFile> DesktopEntryFiles::locate(std::string_view desktopId) const {
    // "a.desktop" and "a" both look for the file a.desktop and yield the id "a".
    if (desktopId.ends_with(entrySuffix)) desktopId.remove_suffix(entrySuffix.size());
    if (!isPlainId(desktopId)) return std::nullopt;
    const QString fileName = QString::fromUtf8(desktopId.data(), static_cast<qsizetype>(desktopId.size())) +
                             QLatin1String(entrySuffix.data(), static_cast<qsizetype>(entrySuffix.size()));
    for (const QString& folder : folders_) {
        const QString path = folder + QLatin1Char('/') + fileName;
        if (!QFileInfo(path).isFile()) continue;
        // The first entry of that id hides the others, even when it cannot be read.
        auto entry = readEntry(std::string(desktopId), path);
        if (!entry) return std::nullopt;
        return DesktopEntryFile{std::move(*entry), path};
    }
    return std::nullopt;
}

std::vector<DesktopEntryFile> DesktopEntryFiles::all() const {
    std::vector<DesktopEntryFile> entries;
    std::set<std::string> seen;
    for (const QString& folder : folders_) {
        QStringList names = QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QString& name : names) {
            std::string id = name.chopped(static_cast<qsizetype>(entrySuffix.size())).toStdString();
            // The id is recorded before the file is read, so an unusable entry hides later ones
            // just as in locate().
            if (!isPlainId(id) || !seen.insert(id).second) continue;
            const QString path = folder + QLatin1Char('/') + name;
            if (auto entry = readEntry(std::move(id), path)) entries.push_back({std::move(*entry), path});
        }
    }
    return entries;
}

std::uint64_t DesktopEntryFiles::changeStamp() const {
    std::uint64_t stamp = 0;
    // Multiplying after each xor makes the stamp depend on the order of the values; the unsigned
    // product may wrap.
    const auto mix = [&stamp](std::uint64_t value) { stamp = (stamp ^ value) * 0x100000001b3ULL; };
    for (const QString& folder : folders_) {
        mix(qHash(folder));
        struct stat status {};
        // A folder that does not exist adds its name alone, so creating it later changes the
        // stamp. Editing a file in place leaves the folder's modification time, and so the stamp,
        // as it was.
        if (::stat(QFile::encodeName(folder).constData(), &status) != 0) continue;
        mix(static_cast<std::uint64_t>(status.st_mtim.tv_sec) * 1'000'000'000U +
            static_cast<std::uint64_t>(status.st_mtim.tv_nsec));
    }
    return stamp;
}

}  // namespace corvane
