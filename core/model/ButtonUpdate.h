#pragma once

#include "core/codec/Record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// A phone's change of one button's own state. Each present field replaces the button field of
// the same name; absent fields leave the button alone.
struct ButtonUpdate {
    std::optional<bool> checked{};
    std::optional<std::string> color{};
    std::optional<std::string> label{};
    std::optional<std::string> icon{};
    std::optional<bool> visible{};
    std::optional<bool> enabled{};
    std::optional<std::int64_t> count{};
    std::optional<std::int64_t> cycleIndex{};
    // Chosen by the sender and handed back when the change is announced; no change itself.
    std::optional<std::string> transactionId{};

    bool operator==(const ButtonUpdate&) const = default;

    // At least one of the eight state fields is present (a present false or 0 counts).
    bool hasChanges() const { return checked || color || label || icon || visible || enabled || count || cycleIndex; }
};

template <>
struct codec::Record<ButtonUpdate> {
    static constexpr auto fields = codec::fields(
        codec::optional("checked", &ButtonUpdate::checked), codec::optional("color", &ButtonUpdate::color),
        codec::optional("label", &ButtonUpdate::label), codec::optional("icon", &ButtonUpdate::icon),
        codec::optional("visible", &ButtonUpdate::visible), codec::optional("enabled", &ButtonUpdate::enabled),
        codec::optional("count", &ButtonUpdate::count), codec::optional("cycleIndex", &ButtonUpdate::cycleIndex),
        codec::optional("transactionId", &ButtonUpdate::transactionId));
};

}  // namespace corvane
