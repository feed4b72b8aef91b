/*
 * Resolves a desktop id to an image in steps, each of which may end without a result: the id gives
 * an entry file, the entry an icon name or path, the name the best fitting file, and Qt decodes
 * that. Nothing is kept between calls but the optional fixed list of data folders, so each call
 * reads the disk anew. Folder order decides which entry counts and which of two equally fitting
 * icons wins.
 */
#include "host/platform/icons/XdgApplicationIcons.h"

#include "host/platform/files/FileSystem.h"
#include "host/platform/files/XdgLocations.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QImageReader>

#include <tuple>

namespace corvane {

namespace {

// The order matters: in a pixmaps folder the first suffix with a file wins, and in the theme it
// settles ties between a PNG and an XPM of one size.
const QStringList imageSuffixes = {QStringLiteral("png"), QStringLiteral("svg"), QStringLiteral("xpm")};

// Ids and icon names are joined into paths, so a separator, a dot folder or a NUL must not get
// through.
bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// A desktop entry value with its escapes read: \s, \n, \t, \r and \\.
QString unescaped(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        // Taking both characters at once keeps an escaped backslash from starting another escape:
        // two backslashes and an "s" give a backslash and "s", not a space. An unknown escape
        // loses its backslash; a lone one at the end of the value stays.
        const QChar next = value[++i];
        if (next == QLatin1Char('s')) out += QLatin1Char(' ');
        else if (next == QLatin1Char('n')) out += QLatin1Char('\n');
        else if (next == QLatin1Char('t')) out += QLatin1Char('\t');
        else if (next == QLatin1Char('r')) out += QLatin1Char('\r');
        else out += next;
    }
    return out;
}

// The "Icon" value of the entry's [Desktop Entry] group; absent for an entry marked hidden
// (a user's way of removing an installed one) or without an icon.
std::optional<QString> entryIcon(const std::string& text) {
    // Not returned at the first "Icon" line, since a "Hidden" line after it must still discard the
    // entry. The last non-empty value wins; keys are compared whole, so a translated "Icon[de]" is
    // passed over.
    std::optional<QString> icon;
    bool inMainGroup = false;
    for (const QString& rawLine : QString::fromStdString(text).split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inMainGroup || equals < 0) continue;
        const QString key = line.left(equals).trimmed();
        const QString value = unescaped(line.mid(equals + 1).trimmed());
        if (key == QLatin1String("Hidden") && value == QLatin1String("true")) return std::nullopt;
        if (key == QLatin1String("Icon") && !value.isEmpty()) icon = value;
    }
    return icon;
}

// How well a file fits the size asked for; lower is better: a raster image at or above the
// size (the nearest first), then a vector image, then smaller raster images (the largest first).
using Fit = std::tuple<int, int>;

// For size 48, a PNG in "64x64" gives {0, 16}, in "48x48@2" 48 × 2 = 96 and so {0, 48}, and in
// "32x32" {2, 16}; an SVG gives {1, 0} in whatever folder it lies. Absent for a raster image in a
// folder without a leading number, such as "scalable".
std::optional<Fit> fitOf(const QString& sizeFolder, const QString& suffix, int size) {
    if (suffix == QLatin1String("svg")) return Fit{1, 0};
    const QString pixels = sizeFolder.section(QLatin1Char('@'), 0, 0).section(QLatin1Char('x'), 0, 0);
    bool numeric = false;
    int edge = pixels.toInt(&numeric);
    if (!numeric) return std::nullopt;
    if (sizeFolder.contains(QLatin1Char('@'))) edge *= qMax(1, sizeFolder.section(QLatin1Char('@'), 1).toInt());
    return edge >= size ? Fit{0, edge - size} : Fit{2, size - edge};
}

}  // namespace

XdgApplicationIcons::XdgApplicationIcons() = default;

XdgApplicationIcons::XdgApplicationIcons(QStringList dataFolders) : fixedDataFolders_(std::move(dataFolders)) {}

std::optional<QImage> XdgApplicationIcons::applicationIcon(const std::string& desktopId, int size) const {
    QString id = QString::fromStdString(desktopId);
    if (id.endsWith(QLatin1String(".desktop"))) id.chop(8);
    if (!isPlainFileName(id)) return std::nullopt;
    const std::optional<QString> name = iconNameOf(id);
    if (!name) return std::nullopt;
    const std::optional<QString> file = iconFile(*name, size);
    if (!file) return std::nullopt;
    QImageReader reader(*file);
    // Only a vector image is drawn at the size asked for; a raster image comes back with its own
    // dimensions, which may be larger or smaller.
    if (QFileInfo(*file).suffix() == QLatin1String("svg")) reader.setScaledSize(QSize(size, size));
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

QStringList XdgApplicationIcons::dataFolders() const {
    if (fixedDataFolders_) return *fixedDataFolders_;
    return QStringList{XdgLocations::dataHome()} + XdgLocations::dataDirectories();
}

QStringList XdgApplicationIcons::iconThemeFolders() const {
    QStringList folders;
    // Left out when the data folders are fixed, so that the result depends on those folders alone.
    if (!fixedDataFolders_) folders.push_back(XdgLocations::homeDirectory() + QStringLiteral("/.icons"));
    for (const QString& data : dataFolders()) folders.push_back(data + QStringLiteral("/icons"));
    return folders;
}

std::optional<QString> XdgApplicationIcons::iconNameOf(const QString& desktopId) const {
    for (const QString& data : dataFolders()) {
        const QString entry = data + QStringLiteral("/applications/") + desktopId + QStringLiteral(".desktop");
        if (!FileSystem::exists(entry)) continue;
        // The first entry found decides, as it hides those of the later folders.
        const auto text = FileSystem::readText(entry);
        if (!text) return std::nullopt;
        return entryIcon(*text);
    }
    return std::nullopt;
}

std::optional<QString> XdgApplicationIcons::iconFile(const QString& iconName, int size) const {
    if (QDir::isAbsolutePath(iconName)) {
        if (FileSystem::exists(iconName)) return iconName;
        return std::nullopt;
    }
    QString name = iconName;
    // Only a known image suffix is cut: "app.png" becomes "app", while "org.example.Viewer" keeps
    // its last part, which is no suffix.
    if (imageSuffixes.contains(QFileInfo(name).suffix())) name = QFileInfo(name).completeBaseName();
    if (!isPlainFileName(name)) return std::nullopt;

    std::optional<std::pair<Fit, QString>> best;
    for (const QString& themes : iconThemeFolders()) {
        const QDir hicolor(themes + QStringLiteral("/hicolor"));
        for (const QString& sizeFolder : hicolor.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            for (const QString& suffix : imageSuffixes) {
                const QString file = hicolor.filePath(sizeFolder + QStringLiteral("/apps/") + name + '.' + suffix);
                const std::optional<Fit> fit = fitOf(sizeFolder, suffix, size);
                if (!fit || !FileSystem::exists(file)) continue;
                // Strictly better only, so on a tie the file found first stays, and a user's icon
                // is kept over an equal one from a later folder.
                if (!best || *fit < best->first) best = std::pair{*fit, file};
            }
        }
    }
    if (best) return best->second;
    // Pixmaps folders tell nothing of sizes, so the first file found is taken whatever its
    // dimensions.
    for (const QString& data : dataFolders()) {
        for (const QString& suffix : imageSuffixes) {
            const QString file = data + QStringLiteral("/pixmaps/") + name + '.' + suffix;
            if (FileSystem::exists(file)) return file;
        }
    }
    return std::nullopt;
}

}  // namespace corvane
