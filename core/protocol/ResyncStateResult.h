#pragma once

#include "core/codec/Record.h"
#include "core/model/ConfigManifest.h"
#include "core/model/ConfigPage.h"

#include <optional>

namespace corvane {

// The result of "client.resync_state": the deck's current manifest and its first page.
struct ResyncStateResult {
    ConfigManifest manifest{};
    // Absent when the deck has no page.
    std::optional<ConfigPage> page0{};

    bool operator==(const ResyncStateResult&) const = default;
};

template <>
struct codec::Record<ResyncStateResult> {
    static constexpr auto fields = codec::fields(codec::required("manifest", &ResyncStateResult::manifest),
                                                 codec::optional("page0", &ResyncStateResult::page0));
};

}  // namespace corvane
