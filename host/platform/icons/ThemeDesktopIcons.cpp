/*
 * Turns an icon name, an absolute path or a file's content type into base64 PNG text. Both entry
 * points first settle on one image file, by a theme search unless a path was given, and pass it to
 * encodeFile, where the cache, if there is one, stands before the encoder. A search without a
 * result is notFound; a file that was found but could not be drawn is notEncoded.
 */
#include "host/platform/icons/ThemeDesktopIcons.h"

#include "host/platform/icons/IconEncoder.h"

#include <gio/gio.h>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <memory>
#include <vector>

namespace corvane {

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

// The theme names of the icon GIO gives the file, best first; empty when it has none.
std::vector<std::string> themedIconNames(const QString& path) {
    std::vector<std::string> names;
    const std::unique_ptr<GFile, ObjectUnref> file(g_file_new_for_path(QFile::encodeName(path).constData()));
    const std::unique_ptr<GFileInfo, ObjectUnref> info(
        g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_ICON, G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (!info) return names;
    // The icon and its names belong to `info`, so they are not released here and are copied before
    // it goes.
    GIcon* icon = g_file_info_get_icon(info.get());
    if (icon == nullptr || !G_IS_THEMED_ICON(icon)) return names;
    for (const gchar* const* name = g_themed_icon_get_names(G_THEMED_ICON(icon)); name && *name; ++name)
        names.emplace_back(*name);
    return names;
}

}  // namespace

std::expected<std::string, IconFailure> ThemeDesktopIcons::encodeFile(const QString& path) {
    const auto draw = [&path] { return IconEncoder::encodeFileAsBase64PNG(path, IconEncoder::iconSize); };
    auto encoded = cache_ ? cache_->icon(path, IconEncoder::iconSize, draw) : draw();
    if (!encoded) return std::unexpected(IconFailure::notEncoded);
    return std::move(*encoded);
}

std::expected<std::string, IconFailure> ThemeDesktopIcons::icon(std::string_view nameOrPath) {
    const QString name = QString::fromUtf8(nameOrPath.data(), static_cast<qsizetype>(nameOrPath.size()));
    if (QDir::isAbsolutePath(name)) {
        if (!QFileInfo(name).isFile()) return std::unexpected(IconFailure::notFound);
        return encodeFile(name);
    }
    const auto file = theme_.find(nameOrPath, IconEncoder::iconSize);
    if (!file) return std::unexpected(IconFailure::notFound);
    return encodeFile(*file);
}

std::expected<std::string, IconFailure> ThemeDesktopIcons::fileIcon(const QString& path) {
    std::vector<std::string> names = themedIconNames(path);
    // Tried last, so it is the only name left when GIO could not query the path or gave no themed
    // icon.
    names.emplace_back("folder");
    for (const std::string& name : names) {
        // The first name with a file decides: if that file cannot be encoded, the later names are
        // not tried.
        if (const auto file = theme_.find(name, IconEncoder::iconSize)) return encodeFile(*file);
    }
    return std::unexpected(IconFailure::notFound);
}

}  // namespace corvane
