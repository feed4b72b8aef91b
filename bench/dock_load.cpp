// Loading the Dock as the host does at start-up and after every deck change: 50 favourites
// (KDE Plasma's pinned launchers) whose applications have desktop entries and icons in a hicolor
// theme, every icon looked up, read and drawn anew, against the base64 PNG encoding of the
// same icons alone (decoded beforehand).

#include "bench/support/Ratio.h"
#include "core/model/ConfigLimits.h"
#include "host/actions/DockService.h"
#include "host/platform/applications/XdgDesktopApplications.h"
#include "host/platform/icons/IconEncoder.h"
#include "host/platform/icons/ThemeDesktopIcons.h"
#include "host/platform/time/SystemClock.h"
#include "tests/host/support/simulated/SimulatedWindowLayer.h"

#include <benchmark/benchmark.h>
#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>

namespace {

using namespace corvane;

constexpr int entryCount = 50;

std::string appId(int i) { return "org.corvane.Bench" + std::to_string(i); }

void write(const QString& path, const QByteArray& contents) {
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(contents);
}

// An icon with shapes and a gradient, as application icons have, so its PNG is not trivial.
QImage iconImage(int i, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size, size);
    gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 200, 230));
    gradient.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 255, 120));
    painter.setBrush(gradient);
    painter.setPen(QPen(Qt::black, size / 24.0));
    painter.drawRoundedRect(QRectF(size * 0.06, size * 0.06, size * 0.88, size * 0.88), size * 0.2, size * 0.2);
    painter.setBrush(QColor(255, 255, 255, 180));
    painter.drawEllipse(QPointF(size * 0.5, size * 0.45), size * 0.22, size * (0.15 + (i % 5) * 0.03));
    return image;
}

QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A hicolor index shaped like the real one: every size and context, also at scale 2.
QByteArray hicolorIndex() {
    QByteArray directories;
    QByteArray groups;
    for (const int size : {16, 22, 24, 32, 36, 48, 64, 72, 96, 128, 192, 256, 512}) {
        for (const char* context : {"actions", "apps", "categories", "devices", "mimetypes", "places", "status"}) {
            for (const int scale : {1, 2}) {
                const QByteArray name =
                    QByteArray::number(size) + "x" + QByteArray::number(size) + (scale == 2 ? "@2/" : "/") + context;
                directories += (directories.isEmpty() ? "" : ",") + name;
                groups += "[" + name + "]\nSize=" + QByteArray::number(size) + "\nScale=" + QByteArray::number(scale) +
                          "\nType=Threshold\n\n";
            }
        }
    }
    return "[Icon Theme]\nName=Hicolor\nDirectories=" + directories + "\n\n" + groups;
}

// The desktop of the benchmark in a folder of its own: HOME and the XDG data folders point
// into it before anything reads them.
struct BenchDesktop {
    QTemporaryDir root;
    std::vector<QImage> icons;

    BenchDesktop() {
        qputenv("HOME", root.path().toUtf8());
        qputenv("XDG_DATA_HOME", root.filePath("data").toUtf8());
        qputenv("XDG_DATA_DIRS", root.filePath("system").toUtf8());
        qputenv("XDG_CONFIG_HOME", root.filePath("config").toUtf8());
        qputenv("GSETTINGS_BACKEND", "memory");
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        QDir(root.path()).mkpath("system");
        write(root.filePath("data/icons/hicolor/index.theme"), hicolorIndex());
        QByteArray launchers;
        for (int i = 0; i < entryCount; ++i) {
            const QString id = QString::fromStdString(appId(i));
            write(root.filePath("data/applications/" + id + ".desktop"),
                  "[Desktop Entry]\nType=Application\nName=Bench " + QByteArray::number(i) + "\nIcon=" + id.toUtf8() +
                      "\nExec=bench-" + QByteArray::number(i) + " %U\nStartupWMClass=Bench" + QByteArray::number(i) +
                      "\nCategories=Utility;\n");
            icons.push_back(iconImage(i, 48));
            write(root.filePath("data/icons/hicolor/48x48/apps/" + id + ".png"), pngOf(icons.back()));
            write(root.filePath("data/icons/hicolor/256x256/apps/" + id + ".png"), pngOf(iconImage(i, 256)));
            launchers += (launchers.isEmpty() ? "applications:" : ",applications:") + id.toUtf8() + ".desktop";
        }
        write(root.filePath("config/plasma-org.kde.plasma.desktop-appletsrc"),
              "[Containments][1][Applets][2]\nplugin=org.kde.plasma.icontasks\n\n"
              "[Containments][1][Applets][2][Configuration][General]\nlaunchers=" +
                  launchers + "\n");
    }
};

BenchDesktop& desktop() {
    static BenchDesktop made;
    return made;
}

void dock_load(benchmark::State& state) {
    SystemClock clock;
    XdgDesktopApplications applications;
    ThemeDesktopIcons icons(IconTheme(IconTheme::desktopSearch(), clock));
    SimulatedWindowLayer windows;
    windows.setWindows({{1, "", "bench-3", "Bench3", "Bench 3"}, {2, "", "bench-17", "Bench17", "Bench 17"}});
    DockService dock(applications, icons, windows);
    for (auto _ : state) {
        dock.loadDockApps();
        if (dock.dockApps().size() != ConfigLimits::maxDockApps || !dock.dockApps().front().iconData) {
            state.SkipWithError("the Dock did not load with its icons");
            break;
        }
        benchmark::DoNotOptimize(dock.dockApps());
    }
}

void icon_encode(benchmark::State& state) {
    const std::vector<QImage>& images = desktop().icons;
    for (auto _ : state) {
        for (const QImage& image : images) {
            auto encoded = IconEncoder::encodeAsBase64PNG(image, QSize(IconEncoder::iconSize, IconEncoder::iconSize));
            benchmark::DoNotOptimize(encoded);
        }
    }
}

BENCHMARK(icon_encode)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(dock_load)->MinTime(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The service logs every load; the log is not what is measured here.
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*=false"));
    desktop();
    return corvane::bench::runWithRatios(
        argc, argv, {{"dock_load_vs_icon_encode", "dock_load/min_time:2.000", "icon_encode/min_time:2.000", 1.5}});
}
