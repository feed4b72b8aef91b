#pragma once

#include "core/codec/Record.h"

#include <optional>

namespace corvane {

// The deck's "vscode" block. Its presence, even empty, turns the VS Code section on.
struct VSCodeConfig {
    // Show each window's whole name instead of cutting it after 30 characters.
    std::optional<bool> showFullPaths;

    bool operator==(const VSCodeConfig&) const = default;

    // The block a deck without "vscode" is read with: showFullPaths absent.
    static VSCodeConfig defaultValue() { return {}; }

    bool resolvedShowFullPaths() const { return showFullPaths.value_or(false); }
};

template <>
struct codec::Record<VSCodeConfig> {
    static constexpr auto fields = codec::fields(codec::optional("showFullPaths", &VSCodeConfig::showFullPaths));
};

}  // namespace corvane
