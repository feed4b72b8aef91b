/*
 * Holds four independent texts about a terminal window and the keys they are coded under. None is
 * required, and equality tells an absent text from an empty one.
 */
#pragma once

#include "core/codec/Record.h"

#include <optional>
#include <string>

namespace corvane {

// The state of the front terminal window, as far as it is known.
struct TerminalContext {
    std::optional<std::string> gitBranch{};
    std::optional<std::string> runningProcess{};
    std::optional<std::string> workingDirectory{};
    std::optional<std::string> windowTitle{};

    bool operator==(const TerminalContext&) const = default;
};

template <>
struct codec::Record<TerminalContext> {
    // A member missing from this list would still be compared, but neither read nor written.
    static constexpr auto fields =
        codec::fields(codec::optional("gitBranch", &TerminalContext::gitBranch),
                      codec::optional("runningProcess", &TerminalContext::runningProcess),
                      codec::optional("workingDirectory", &TerminalContext::workingDirectory),
                      codec::optional("windowTitle", &TerminalContext::windowTitle));
};

}  // namespace corvane
