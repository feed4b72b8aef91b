#pragma once

#include "core/codec/Record.h"

#include <optional>
#include <string>

namespace corvane {

// An item of the Mac's Dock, shown in a page's Dock row.
struct DockApp {
    // For an application, its bundle identifier.
    std::string id{};
    std::string label{};
    // For a folder or the trash, the host repeats `id` here.
    std::string bundleId{};
    // Base64 of a PNG image.
    std::optional<std::string> iconData{};
    // Kept up to date by the Dock service as applications start and quit.
    bool isRunning = false;
    // For a folder kept in the Dock or for the trash; absent for an application.
    std::optional<std::string> folderPath{};
    // False for a recently used application that the Dock shows.
    bool isPersistent = false;

    // True when a folder path is present, whatever it holds (an empty path included).
    bool isFolder() const { return folderPath.has_value(); }

    bool operator==(const DockApp&) const = default;
};

template <>
struct codec::Record<DockApp> {
    static constexpr auto fields = codec::fields(
        codec::required("id", &DockApp::id), codec::required("label", &DockApp::label),
        codec::required("bundleId", &DockApp::bundleId), codec::optional("iconData", &DockApp::iconData),
        codec::required("isRunning", &DockApp::isRunning), codec::optional("folderPath", &DockApp::folderPath),
        codec::required("isPersistent", &DockApp::isPersistent));
};

}  // namespace corvane
