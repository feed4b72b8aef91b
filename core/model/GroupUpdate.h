#pragma once

#include "core/codec/Record.h"

#include <optional>

namespace corvane {

// A phone's change of one group's own state.
struct GroupUpdate {
    std::optional<bool> collapsed{};

    bool operator==(const GroupUpdate&) const = default;

    bool hasChanges() const { return collapsed.has_value(); }
};

template <>
struct codec::Record<GroupUpdate> {
    static constexpr auto fields = codec::fields(codec::optional("collapsed", &GroupUpdate::collapsed));
};

}  // namespace corvane
