#pragma once

#include <cstddef>

namespace corvane {

// Limits on the live lists, prompts and protocol messages, shared by host and phone.
struct ConfigLimits {
    static constexpr std::size_t maxDockApps = 50;
    static constexpr std::size_t maxBrowserTabs = 150;
    static constexpr std::size_t maxVSCodeWindows = 50;
    static constexpr std::size_t maxMacSpaces = 20;
    static constexpr std::size_t maxPromptLength = 100000;
    static constexpr std::size_t maxMessageSize = 1000000;  // bytes
};

}  // namespace corvane
