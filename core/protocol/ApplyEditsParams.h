#pragma once

#include "core/codec/Record.h"
#include "core/editing/EditOperation.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The phone's request to apply a list of edit operations to the deck, all or none.
struct ApplyEditsRequest {
    static constexpr std::string_view method = "client.apply_edits";
};

// The params of "client.apply_edits".
struct ApplyEditsParams {
    // The sender's id for this edit; a repeated id is answered with the outcome recorded for it.
    std::string editId{};
    // The editing session the edit belongs to.
    std::optional<std::string> editSessionId{};
    // Applied in list order.
    std::vector<EditOperation> operations{};

    bool operator==(const ApplyEditsParams&) const = default;
};

template <>
struct codec::Record<ApplyEditsParams> {
    static constexpr auto fields = codec::fields(codec::required("editId", &ApplyEditsParams::editId),
                                                 codec::optional("editSessionId", &ApplyEditsParams::editSessionId),
                                                 codec::required("operations", &ApplyEditsParams::operations));
};

}  // namespace corvane
