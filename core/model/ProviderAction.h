#pragma once

#include "core/codec/Record.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace corvane {

// One action a discovery provider offers on an item; the phone runs it by sending `id` back.
struct ProviderAction {
    std::string id{};
    std::string label{};
    std::optional<std::string> icon{};
    bool destructive = false;
    std::optional<bool> confirm{};

    bool operator==(const ProviderAction&) const = default;

    // A destructive action always asks first; otherwise only when `confirm` is true.
    bool requiresConfirmation() const { return destructive || confirm.value_or(false); }
};

template <>
struct codec::Record<ProviderAction> {
    static constexpr auto fields = codec::fields(
        codec::required("id", &ProviderAction::id), codec::required("label", &ProviderAction::label),
        codec::optional("icon", &ProviderAction::icon), codec::required("destructive", &ProviderAction::destructive),
        codec::optional("confirm", &ProviderAction::confirm));
};

}  // namespace corvane

template <>
struct std::hash<corvane::ProviderAction> {
    std::size_t operator()(const corvane::ProviderAction& action) const noexcept;
};
