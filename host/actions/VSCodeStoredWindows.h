#pragma once

#include "core/codec/Record.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcVSCodeService)

namespace corvane {

// A stored window's frame.
struct VSCodeUIState {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// One window as VS Code stored it: the folder it shows (a URL such as a file URL) and its frame.
struct VSCodeStoredWindow {
    std::optional<std::string> folder;
    std::optional<VSCodeUIState> uiState;
};

// The "windowsState" member of VS Code's storage.json.
struct VSCodeWindowsState {
    std::optional<VSCodeStoredWindow> lastActiveWindow;
    std::optional<std::vector<VSCodeStoredWindow>> openedWindows;
};

// A live window matched to a stored one: the stored folder's last path component and path.
struct StoredWindowMatch {
    std::string projectName;
    std::string folderPath;

    bool operator==(const StoredWindowMatch&) const = default;
};

// VS Code's stored windows for one listing, in file order (the last active window first),
// each of which can be matched to one live window at most.
class VSCodeStoredWindows {
public:
    // "Code/User/globalStorage/storage.json" in the XDG config folder, as it is now.
    static QString defaultPath();
    // Reads the file; nothing to match when it is missing or malformed (one malformed entry
    // disables every match).
    static VSCodeStoredWindows read(const QString& path);
    static VSCodeStoredWindows parse(std::string_view json);

    explicit VSCodeStoredWindows(std::vector<VSCodeStoredWindow> windows = {});

    std::size_t size() const { return windows_.size(); }

    // The first stored window not yet matched whose frame is within 3 points of the live
    // frame's position and within 20 of its size (the live values truncated to integers),
    // with a folder that is a URL. It is then used up.
    std::optional<StoredWindowMatch> takeMatch(double x, double y, double width, double height);

private:
    std::vector<VSCodeStoredWindow> windows_;
    std::vector<bool> used_;
};

template <>
struct codec::Record<VSCodeUIState> {
    static constexpr auto fields = codec::fields(
        codec::required("x", &VSCodeUIState::x), codec::required("y", &VSCodeUIState::y),
        codec::required("width", &VSCodeUIState::width), codec::required("height", &VSCodeUIState::height));
};

template <>
struct codec::Record<VSCodeStoredWindow> {
    static constexpr auto fields = codec::fields(codec::optional("folder", &VSCodeStoredWindow::folder),
                                                 codec::optional("uiState", &VSCodeStoredWindow::uiState));
};

template <>
struct codec::Record<VSCodeWindowsState> {
    static constexpr auto fields =
        codec::fields(codec::optional("lastActiveWindow", &VSCodeWindowsState::lastActiveWindow),
                      codec::optional("openedWindows", &VSCodeWindowsState::openedWindows));
};

}  // namespace corvane
