#pragma once

#include "core/codec/Record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// An open VS Code window, shown in a page's VS Code row.
struct VSCodeWindow {
    // The runtime id built by runtimeID() from `windowIndex`.
    std::string id{};
    std::string title{};
    // Used to find the window again when it is pressed.
    std::string projectName{};
    // Position in the host's list of VS Code windows, from 0.
    std::int64_t windowIndex{};
    // Present when the window could be matched with VS Code's stored window state.
    std::optional<std::string> folderPath{};

    // "vscode-<window>".
    static std::string runtimeID(std::int64_t windowIndex);
    static bool isRuntimeID(std::string_view id);

    bool operator==(const VSCodeWindow&) const = default;
};

template <>
struct codec::Record<VSCodeWindow> {
    static constexpr auto fields =
        codec::fields(codec::required("id", &VSCodeWindow::id), codec::required("title", &VSCodeWindow::title),
                      codec::required("projectName", &VSCodeWindow::projectName),
                      codec::required("windowIndex", &VSCodeWindow::windowIndex),
                      codec::optional("folderPath", &VSCodeWindow::folderPath));
};

}  // namespace corvane
