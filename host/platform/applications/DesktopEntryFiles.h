#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// What the host reads of an application's desktop entry.
struct DesktopEntry {
    // The desktop-entry id, without ".desktop".
    std::string id{};
    // "Name", in the user's language where the entry has it.
    std::string name{};
    // "Icon": an icon theme name or an absolute file path; may be empty.
    std::string icon{};
    // "StartupWMClass": the class its windows carry, when the entry names one.
    std::string startupWMClass{};
    // The file name of the program "Exec" starts.
    std::string executable{};

    bool operator==(const DesktopEntry&) const = default;
};

// A desktop entry and the file it was read from.
struct DesktopEntryFile {
    DesktopEntry entry;
    QString path;
};

// The one reader of desktop entries: finds "<id>.desktop" in the applications folders of the
// XDG data folders (the user's first) and reads it. Entries marked Hidden, and files that are
// no application entry, count as absent; the first file of an id hides the others.
class DesktopEntryFiles {
public:
    explicit DesktopEntryFiles(QStringList applicationFolders) : folders_(std::move(applicationFolders)) {}
    // The applications folders under $XDG_DATA_HOME and $XDG_DATA_DIRS as they are now.
    static DesktopEntryFiles fromEnvironment();

    // `desktopId` with or without ".desktop"; ids that would leave the folders find nothing.
    std::optional<DesktopEntry> find(std::string_view desktopId) const;
    // The same with the entry's file.
    std::optional<DesktopEntryFile> locate(std::string_view desktopId) const;
    // Every entry of the folders, the user's first; folders in the folders are not searched.
    std::vector<DesktopEntryFile> all() const;
    // Differs from an earlier stamp when an entry may have been added, removed or renamed
    // since: made of the folders' names and modification times.
    std::uint64_t changeStamp() const;

private:
    QStringList folders_;
};

}  // namespace corvane
