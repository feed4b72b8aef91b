/*
 * Follows an icon from a theme name, a file path or an application id to base64 PNG text, then
 * decodes the text and reads single pixels. Every source image has one plain colour, so the colour
 * tells which file was found. The fixture's tests ask ThemeDesktopIcons directly over one icon
 * folder. The last test sets up a home and a system data folder, where an id leads to a desktop
 * entry, its Icon line to a theme icon, a file or a pixmap, and that to the image.
 */
#include "host/platform/applications/XdgDesktopApplications.h"
#include "host/platform/icons/ApplicationIconLookup.h"
#include "host/platform/icons/IconEncoder.h"
#include "host/platform/icons/ThemeDesktopIcons.h"
#include "tests/host/support/TemporaryHome.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>
#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>

namespace corvane {
namespace {

// Only folders listed here belong to the theme, so the folder icon depends on 48x48/places being
// among them.
const char* const hicolorIndex =
    "[Icon Theme]\nDirectories=48x48/apps,scalable/apps,48x48/places\n"
    "[48x48/apps]\nSize=48\nType=Fixed\n[48x48/places]\nSize=48\nType=Fixed\n"
    "[scalable/apps]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\n";

QByteArray png(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    // The buffer writes straight into `bytes`, which therefore has to outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The image a base64 PNG holds.
QImage decoded(const std::string& base64) {
    QImage image;
    image.loadFromData(QByteArray::fromBase64(QByteArray::fromStdString(base64)), "PNG");
    return image;
}

void write(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed ASSERT returns from the function it stands in, so this helper has to return void,
    // and a failure ends the helper but not the calling test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

class ThemeDesktopIconsTest : public ::testing::Test {
protected:
    void SetUp() override {
        write(base("hicolor/index.theme"), hicolorIndex);
        // The image is 256x256 although its folder is for 48, so a 48x48 result shows that it was
        // scaled by its real size.
        write(base("hicolor/48x48/apps/red.png"), png({256, 256}, Qt::red));
        // Can be found by name but not decoded, which separates notEncoded from notFound.
        write(base("hicolor/48x48/apps/broken.png"), "not an image");
        write(base("hicolor/scalable/apps/circle.svg"),
              "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'><rect width='16' height='16' "
              "fill='#0000ff'/></svg>");
        write(base("hicolor/48x48/places/folder.png"), png({48, 48}, Qt::yellow));
        // Lies outside the icon folder, so only its full path reaches it. 12x30 fits into 48x48 as
        // about 19x48; centred, that still covers the pixel at (24, 24).
        write(root.filePath("elsewhere/green.png"), png({12, 30}, Qt::green));
    }
    QString base(const QString& relative) const { return root.filePath("icons/" + relative); }

    QTemporaryDir root;
    SimulatedClock clock;
    // Made before SetUp writes the files, so the tests need the theme to look at its folders when
    // first asked, not when it is made. The initialiser uses `root` and `clock`, which have to be
    // declared above it.
    ThemeDesktopIcons icons{IconTheme({{root.filePath("icons")}, {}, ""}, clock)};
};

TEST_F(ThemeDesktopIconsTest, ThemeNamesAndFilesAreDrawnAt48Pixels) {
    for (const auto& [name, color] : std::vector<std::pair<std::string, QColor>>{
             {"red", Qt::red}, {"circle", Qt::blue}, {root.filePath("elsewhere/green.png").toStdString(), Qt::green}}) {
        const auto icon = icons.icon(name);
        ASSERT_TRUE(icon) << name;
        EXPECT_EQ(icon->find('\n'), std::string::npos);
        const QImage image = decoded(*icon);
        EXPECT_EQ(image.size(), QSize(48, 48)) << name;
        EXPECT_EQ(image.pixelColor(24, 24), color) << name;
    }
    EXPECT_EQ(icons.icon("missing").error(), IconFailure::notFound);
    EXPECT_EQ(icons.icon(root.filePath("elsewhere/none.png").toStdString()).error(), IconFailure::notFound);
    EXPECT_EQ(icons.icon("broken").error(), IconFailure::notEncoded);
}

TEST_F(ThemeDesktopIconsTest, AFolderShowsTheFolderIconEvenWhenItCannotBeRead) {
    // The second path was never created, and still gets the folder icon instead of a failure.
    for (const QString& path : {root.filePath("elsewhere"), root.filePath("gone")}) {
        const auto icon = icons.fileIcon(path);
        ASSERT_TRUE(icon) << path.toStdString();
        // The source is 48x48 and fills the square, so even the corner pixel is opaque yellow.
        EXPECT_EQ(decoded(*icon).pixelColor(0, 0), QColor(Qt::yellow));
    }
}

// The one application icon lookup over the real desktop: entries in a temporary XDG data folder
// whose icons sit in that folder's hicolor theme, in files or in the system's pixmaps.
TEST(ApplicationIconLookupTest, FindsTheIconOfAnInstalledEntry) {
    host_test::TemporaryHome home;
    QTemporaryDir systemData;
    const QByteArray previousDataDirs = qgetenv("XDG_DATA_DIRS");
    // Has to be set before the search folders are worked out below, or the pixmap in this folder
    // would not be found.
    qputenv("XDG_DATA_DIRS", systemData.path().toUtf8());
    const QString data = home.filePath(".local/share/");
    // Each entry ends in a second group with an Icon line of its own. A reader that ran on past
    // the main group would take "other", for which there is no image.
    const auto entry = [&](const QString& id, const QByteArray& lines) {
        write(data + "applications/" + id + ".desktop", "[Desktop Entry]\nType=Application\nExec=" + id.toUtf8() +
                                                            "\n" + lines + "[Desktop Action new]\nIcon=other\n");
    };
    entry("org.corvane.Probe", "Name=Probe\nIcon=org.corvane.Probe\n");
    entry("org.corvane.File", "Icon=" + home.filePath("pictures/tool.png").toUtf8() + "\n");
    // The name carries a file ending, and its image exists only among the system's pixmaps.
    entry("org.corvane.Legacy", "Icon=legacy.png\n");
    entry("org.corvane.Plain", "Name=Plain\n");
    // Names an icon that does exist, so Hidden=true is the one reason for this id to fail.
    entry("org.corvane.Hidden", "Icon=org.corvane.Probe\nHidden=true\n");
    entry("org.corvane.Missing", "Icon=no-such-icon\n");
    write(data + "icons/hicolor/index.theme", hicolorIndex);
    write(data + "icons/hicolor/48x48/apps/org.corvane.Probe.png", png({48, 48}, Qt::magenta));
    write(home.filePath("pictures/tool.png"), png({20, 20}, Qt::green));
    write(systemData.filePath("pixmaps/legacy.png"), png({40, 40}, Qt::red));

    SimulatedClock clock;
    XdgDesktopApplications applications;
    ThemeDesktopIcons icons(IconTheme(IconTheme::desktopSearch(), clock));
    const ApplicationIconLookup lookup(applications, icons);
    // An id counts with and without ".desktop" at its end.
    const struct {
        const char* id;
        QColor colour;
    } found[] = {{"org.corvane.Probe", Qt::magenta},
                 {"org.corvane.Probe.desktop", Qt::magenta},
                 {"org.corvane.File", Qt::green},
                 {"org.corvane.Legacy", Qt::red}};
    for (const auto& [id, colour] : found) {
        const auto icon = lookup.applicationIcon(id);
        ASSERT_TRUE(icon) << id;
        const QImage image = decoded(*icon);
        EXPECT_EQ(image.size(), QSize(48, 48)) << id;
        EXPECT_EQ(image.pixelColor(24, 24), colour) << id;
    }
    using Failure = ApplicationIcons::Failure;
    // noApplication means that the id leads to no usable entry, noIcon that the entry is there but
    // gives no image. The id with ".." would, joined to the applications folder, reach the
    // existing Probe entry, so it has to be turned down for its form.
    const struct {
        const char* id;
        Failure failure;
    } missing[] = {{"org.corvane.Absent", Failure::noApplication},
                   {"org.corvane.Hidden", Failure::noApplication},
                   {"", Failure::noApplication},
                   {"..", Failure::noApplication},
                   {"../applications/org.corvane.Probe", Failure::noApplication},
                   {"org.corvane.Plain", Failure::noIcon},
                   {"org.corvane.Missing", Failure::noIcon}};
    for (const auto& [id, failure] : missing) EXPECT_EQ(lookup.applicationIcon(id).error(), failure) << id;
    qputenv("XDG_DATA_DIRS", previousDataDirs);
}

}  // namespace
}  // namespace corvane
