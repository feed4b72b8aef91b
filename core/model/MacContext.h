/*
 * Carries a snapshot of the desktop's state as optional fields, and pairs each field with its key
 * in the Record specialisation, which the codec uses to read and write it.
 */
#pragma once

#include "core/codec/Record.h"
#include "core/model/TerminalContext.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// The desktop's current context, broadcast to phones. Every field may be unknown.
struct MacContext {
    // Bundle identifier of the front application.
    std::optional<std::string> frontmostApp{};
    std::optional<std::string> frontmostAppName{};
    std::optional<std::int64_t> activeSpace{};
    std::optional<std::string> networkSSID{};
    std::optional<TerminalContext> terminalContext{};
    // Absent means unknown, which differs from a known false; test for a value before reading the
    // flag.
    std::optional<bool> hasExternalDisplay{};
    std::optional<bool> vpnActive{};
    std::optional<std::string> audioOutputDevice{};

    // An unknown field equals only another unknown one, so a flag going from absent to false makes
    // two contexts differ.
    bool operator==(const MacContext&) const = default;
};

template <>
struct codec::Record<MacContext> {
    // A member added to the struct needs its own entry here, or it is compared but not coded.
    static constexpr auto fields = codec::fields(codec::optional("frontmostApp", &MacContext::frontmostApp),
                                                 codec::optional("frontmostAppName", &MacContext::frontmostAppName),
                                                 codec::optional("activeSpace", &MacContext::activeSpace),
                                                 codec::optional("networkSSID", &MacContext::networkSSID),
                                                 codec::optional("terminalContext", &MacContext::terminalContext),
                                                 codec::optional("hasExternalDisplay", &MacContext::hasExternalDisplay),
                                                 codec::optional("vpnActive", &MacContext::vpnActive),
                                                 codec::optional("audioOutputDevice", &MacContext::audioOutputDevice));
};

}  // namespace corvane
