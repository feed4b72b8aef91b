/*
 * Finds the application behind a window by trying its names against the desktop entries. A kept
 * answer is returned at once; otherwise the entries are loaded, searched by id, then by window
 * class, and the window's own names are the last resort. Whatever comes out is kept for the next
 * window with the same names.
 */
#include "host/platform/windows/XdgWindowApplications.h"

#include "host/platform/applications/DesktopEntryFiles.h"

#include <QtCore/QString>

namespace corvane {

namespace {

WindowApplication applicationOfEntry(const DesktopEntry& entry) {
    return {entry.id.empty() ? std::nullopt : std::optional(entry.id),
            entry.name.empty() ? std::nullopt : std::optional(entry.name)};
}

// Empty names match nothing, else an entry without a StartupWMClass would fit a window without a
// class.
bool sameWindowClass(const std::string& a, const std::string& b) {
    return !a.empty() && !b.empty() &&
           QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

std::optional<WindowApplication> entryWithWindowClass(const DesktopEntryFiles& entries, const DesktopWindow& window) {
    for (const DesktopEntryFile& file : entries.all()) {
        const std::string& wmClass = file.entry.startupWMClass;
        if (sameWindowClass(wmClass, window.className) || sameWindowClass(wmClass, window.classInstance))
            return applicationOfEntry(file.entry);
    }
    return std::nullopt;
}

}  // namespace

WindowApplication XdgWindowApplications::applicationOf(const DesktopWindow& window) {
    const Key key{window.appId, window.classInstance, window.className};
    if (const auto known = known_.find(key); known != known_.end()) return known->second;
    const DesktopEntryFiles entries = DesktopEntryFiles::fromEnvironment();
    std::optional<WindowApplication> application;
    // Order matters: the first name with an entry wins, so the application id goes before the
    // class names.
    for (const std::string& candidate : {window.appId, window.classInstance, window.className}) {
        if (application) break;
        if (const auto entry = entries.find(candidate)) application = applicationOfEntry(*entry);
    }
    if (!application) application = entryWithWindowClass(entries, window);
    if (!application) application = WindowApplication::fromWindowNames(window);
    // The fallback is kept too, so windows without an entry don't cause a new search each time.
    known_.emplace(key, *application);
    return *application;
}

}  // namespace corvane
