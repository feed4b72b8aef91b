#pragma once

#include "core/codec/Record.h"

#include <optional>

namespace corvane {

// The deck's "ui" block: the phone's compact mode (which, among other things, hides each
// browser's heading in the tabs section).
struct UIConfig {
    std::optional<bool> compact;

    bool operator==(const UIConfig&) const = default;

    // The block a deck without "ui" is read with: compact absent.
    static UIConfig defaultValue() { return {}; }

    // "compact"; absent reads as false.
    bool isCompact() const { return compact.value_or(false); }
};

template <>
struct codec::Record<UIConfig> {
    static constexpr auto fields = codec::fields(codec::optional("compact", &UIConfig::compact));
};

}  // namespace corvane
