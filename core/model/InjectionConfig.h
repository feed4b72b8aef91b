#pragma once

#include "core/codec/EnumCoding.h"
#include "core/codec/Record.h"

#include <cstdint>

namespace corvane {

// How a button's text reaches the front application: pasted through the clipboard, or typed
// as key events. Decoded strictly: any other text (letter case included) fails the block.
enum class InjectionMode { clipboard, keystrokes };

template <>
struct codec::EnumTraits<InjectionMode> {
    static constexpr std::string_view typeName = "InjectionMode";
    static constexpr std::array cases = {std::pair{InjectionMode::clipboard, std::string_view("clipboard")},
                                         std::pair{InjectionMode::keystrokes, std::string_view("keystrokes")}};
};

// The deck's "injection" block. When present, all four keys are required; an absent block
// reads as `defaultValue()`.
//
// "cooldownMs" is stored exactly as decoded, in range or not (`isValid()` tells); only the
// four-value constructor clamps it into [minCooldownMs, maxCooldownMs].
struct InjectionConfig {
    static constexpr std::int64_t minCooldownMs = 0;
    static constexpr std::int64_t maxCooldownMs = 5000;
    static constexpr std::int64_t defaultCooldownMs = 250;

    InjectionMode mode = InjectionMode::clipboard;
    bool plainText = true;
    bool appendNewline = false;
    // Minimum interval between two deck-button presses; a sooner press is refused.
    std::int64_t cooldownMs = defaultCooldownMs;

    // Holds the default block's values; the decoders then set every key as written.
    InjectionConfig() = default;
    // Keeps mode and flags; clamps `cooldownMs` into [minCooldownMs, maxCooldownMs].
    InjectionConfig(InjectionMode mode, bool plainText, bool appendNewline, std::int64_t cooldownMs);

    bool operator==(const InjectionConfig&) const = default;

    // Clipboard, plain text, no Enter press, 250 ms.
    static InjectionConfig defaultValue() { return InjectionConfig(); }

    // Whether `cooldownMs` lies within [minCooldownMs, maxCooldownMs].
    bool isValid() const { return cooldownMs >= minCooldownMs && cooldownMs <= maxCooldownMs; }
};

template <>
struct codec::Record<InjectionConfig> {
    static constexpr auto fields = codec::fields(codec::required("mode", &InjectionConfig::mode),
                                                 codec::required("plainText", &InjectionConfig::plainText),
                                                 codec::required("appendNewline", &InjectionConfig::appendNewline),
                                                 codec::required("cooldownMs", &InjectionConfig::cooldownMs));
};

}  // namespace corvane
