#pragma once

#include "host/platform/time/Clock.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvane {

// Finds icon files by name after the freedesktop icon theme rules: in the theme, the themes
// it inherits and then "hicolor", each looked for in every base folder, a folder made for
// the size wins over the nearest in size; then the plain pixmaps folders. PNG comes before
// SVG before XPM. The themes' folders are indexed at the first search and checked for changes
// when the index is older than `recheckInterval`, so icons installed later are found. Main
// thread only.
class IconTheme {
public:
    struct Search {
        // Folders holding themes ("~/.icons", "<data folder>/icons"), in order of precedence.
        QStringList baseFolders;
        // Folders holding plain icon files ("/usr/share/pixmaps").
        QStringList pixmapFolders;
        // The user's theme; empty for "hicolor" alone.
        std::string themeName;
        // The desktop's theme instead of `themeName`, read from its settings at the first search:
        // a start that finds no icon never loads them.
        bool desktopTheme = false;
    };

    static constexpr std::chrono::seconds recheckInterval{5};

    // The index's age is measured on `clock`, which must outlive the theme.
    IconTheme(Search search, Clock& clock);
    ~IconTheme();
    IconTheme(IconTheme&&) noexcept;
    IconTheme& operator=(IconTheme&&) noexcept;
    // The desktop's folders as they are now and its icon theme, from GNOME's settings when
    // they are installed (read when first needed).
    static Search desktopSearch();

    // The file of the icon best drawn at size × size pixels; absent when no theme or pixmaps
    // folder has it. A name ending in ".png", ".svg" or ".xpm" is looked for without it.
    std::optional<QString> find(std::string_view iconName, int size);
    // Counts the rebuilds of the index, made again when its folders changed: what find()
    // answers changes only with them. Asking builds no index.
    std::uint64_t changeStamp();

private:
    struct Directory;
    struct Candidate;
    struct Theme;

    void refreshIfStale();
    void buildIndex();
    std::optional<Theme> readTheme(const std::string& name);
    static std::optional<QString> findIn(const Search& search, const Theme& theme, const std::string& name, int size);
    std::optional<QString> findPixmap(const std::string& name) const;

    Search search_;
    std::vector<Theme> themes_;
    // Every folder the index was made from, with its modification time then (null: missing).
    std::vector<std::pair<QString, QDateTime>> indexedFolders_;
    Clock* clock_;
    std::optional<Clock::MonotonicTime> checkedAt_;
    std::uint64_t indexRebuilds_ = 0;
};

}  // namespace corvane
