#pragma once

// The applications that the generated decks' launch buttons open, installed in a data folder of
// their own as a desktop would have them: a desktop entry each, naming an icon of the hicolor
// theme drawn as a 48 × 48 PNG. The benchmarks point the host's XDG data folder there, so each
// launch button costs what finding and encoding an installed application's icon costs. Header
// only: the benchmark support library does not link Qt.

#include "bench/support/DeckGenerator.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPainter>

namespace corvane::bench {

class BenchApplications {
public:
    BenchApplications() {
        QDir(folder_.path()).mkpath(QStringLiteral("applications"));
        QDir(folder_.path()).mkpath(QStringLiteral("icons/hicolor/48x48/apps"));
        QFile index(folder_.filePath(QStringLiteral("icons/hicolor/index.theme")));
        index.open(QIODevice::WriteOnly);
        index.write("[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
        for (int number = 0; number < benchApplications; ++number) install(number);
    }

    // The XDG data folder that holds them ("applications", "icons").
    QString dataFolder() const { return folder_.path(); }
    // Its "applications" folder, where their desktop entries are.
    QString applicationsFolder() const { return folder_.filePath(QStringLiteral("applications")); }
    // Its "icons" folder, where the hicolor theme is.
    QString iconsFolder() const { return folder_.filePath(QStringLiteral("icons")); }

private:
    void install(int number) const {
        const QString id = QString::fromStdString(benchApplicationId(number));
        QFile entry(folder_.filePath(QStringLiteral("applications/%1.desktop").arg(id)));
        entry.open(QIODevice::WriteOnly);
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Bench App %1\nExec=true\nIcon=%2\n")
                        .arg(number)
                        .arg(id)
                        .toUtf8());
        // An icon with some detail, so that encoding it costs what a real one does.
        QImage icon(48, 48, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor::fromHsv((number * 37) % 360, 180, 220));
        painter.drawRoundedRect(2, 2, 44, 44, 10, 10);
        painter.setBrush(Qt::white);
        painter.drawEllipse(14, 14, 20, 20);
        painter.end();
        icon.save(folder_.filePath(QStringLiteral("icons/hicolor/48x48/apps/%1.png").arg(id)), "PNG");
    }

    QTemporaryDir folder_;
};

}  // namespace corvane::bench
