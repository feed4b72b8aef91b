/*
 * Checks how XdgApplicationIcons gets from an application id and a wanted size to an image: the id
 * selects a desktop entry, whose Icon line names a theme icon, a file or a pixmap. The images come
 * back in their own size, so the tests write files of different sizes and tell from the size which
 * one was chosen. Each test writes its entries and icons before asking for them. The last test
 * takes an image through IconEncoder and back instead.
 */
#include "host/platform/icons/IconEncoder.h"
#include "host/platform/icons/XdgApplicationIcons.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <QtCore/QBuffer>
#include <QtGui/QImage>

namespace corvane {
namespace {

QByteArray solidPng(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage decodedBase64PNG(const std::string& text) {
    return QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(text)), "PNG");
}

// An XDG data folder in a temporary home, with desktop entries and icons that tests add.
class XdgApplicationIconsTest : public ::testing::Test {
protected:
    void entry(const QString& id, const QByteArray& body) {
        // The entry lands in the applications folder of the one data folder that `icons` is given.
        home.writeFile(".local/share/applications/" + id + ".desktop", body);
    }

    host_test::TemporaryHome home;
    // Made while the home has no entries or icons yet; the tests add them later, so the files have
    // to be looked up at the time of the call. `home` comes first because its path is needed here.
    const XdgApplicationIcons icons{{home.filePath(".local/share")}};
};

TEST_F(XdgApplicationIconsTest, ANamedIconComesFromTheHicolorThemeAtTheNearestSizeAbove) {
    // The comment line and the spaces around the equals sign must not get in the way, and the Icon
    // line of the later group must not replace the first.
    entry("org.example.Editor",
          "# comment\n[Desktop Entry]\nName=Editor\nIcon = org.example.Editor\n"
          "[Desktop Action new]\nIcon=other\n");
    // For 48 the sizes 32 and 64 are equally far away, 16 each. The larger one is expected, and
    // 256, though also large enough, is further off.
    home.writeFile(".local/share/icons/hicolor/32x32/apps/org.example.Editor.png", solidPng({32, 32}, Qt::blue));
    home.writeFile(".local/share/icons/hicolor/64x64/apps/org.example.Editor.png", solidPng({64, 64}, Qt::red));
    home.writeFile(".local/share/icons/hicolor/256x256/apps/org.example.Editor.png", solidPng({256, 256}, Qt::green));
    const auto icon = icons.applicationIcon("org.example.Editor", 48);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), QSize(64, 64));
    EXPECT_EQ(icons.applicationIcon("org.example.Editor.desktop", 48)->size(), QSize(64, 64));
}

TEST_F(XdgApplicationIconsTest, AnIconFileOrAPixmapServesToo) {
    // The entry gives a full path, so no theme is searched. The image is smaller than the 48 asked
    // for and comes back as 20x20, not enlarged.
    home.writeFile("pictures/tool.png", solidPng({20, 20}, Qt::red));
    entry("tool", "[Desktop Entry]\nIcon=" + home.filePath("pictures/tool.png").toUtf8() + "\n");
    EXPECT_EQ(icons.applicationIcon("tool", 48)->size(), QSize(20, 20));

    // No theme folder holds this icon, so the lookup has to go on to the pixmaps, with a name that
    // already includes its ending.
    home.writeFile(".local/share/pixmaps/legacy.png", solidPng({40, 40}, Qt::red));
    entry("legacy", "[Desktop Entry]\nIcon=legacy.png\n");
    EXPECT_EQ(icons.applicationIcon("legacy", 48)->size(), QSize(40, 40));
}

TEST_F(XdgApplicationIconsTest, NoIconWithoutAnEntryAnIconOrAPlainId) {
    // This icon exists, so the entry "hidden" can fail only because of its Hidden line.
    home.writeFile(".local/share/icons/hicolor/48x48/apps/shown.png", solidPng({48, 48}, Qt::red));
    entry("hidden", "[Desktop Entry]\nIcon=shown\nHidden=true\n");
    entry("iconless", "[Desktop Entry]\nName=Iconless\n");
    entry("missing", "[Desktop Entry]\nIcon=no-such-icon\n");
    // "absent" has no entry, "iconless" no Icon line, and "missing" names an icon that no folder
    // holds. The last three are not plain ids.
    for (const char* id : {"absent", "hidden", "iconless", "missing", "", "..", "../applications/missing"}) {
        EXPECT_FALSE(icons.applicationIcon(id, 48)) << id;
    }
}

TEST(IconEncoder, DrawsTheImageIntoTheSizeKeepingItsProportions) {
    QImage wide(100, 50, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    const auto encoded = IconEncoder::encodeAsBase64PNG(wide, QSize(48, 48));
    ASSERT_TRUE(encoded);
    EXPECT_EQ(encoded->find('\n'), std::string::npos);
    const QImage image = decodedBase64PNG(*encoded);
    ASSERT_EQ(image.size(), QSize(48, 48));
    // The width sets the scale, 48 / 100, which makes the picture 24 rows high; the rows left over
    // stay transparent.
    EXPECT_EQ(image.pixelColor(24, 24), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(24, 2).alpha(), 0) << "transparent above the wide image";
    // A null image gives no value at all, not an empty 48x48 picture.
    EXPECT_FALSE(IconEncoder::encodeAsBase64PNG(QImage(), QSize(48, 48)));
}

}  // namespace
}  // namespace corvane
