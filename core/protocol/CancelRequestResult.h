#pragma once

#include "core/codec/Record.h"

#include <optional>
#include <string>

namespace corvane {

// The result of "client.cancel_request".
struct CancelRequestResult {
    bool canceled = false;
    // Why the request was not canceled, as a snake_case code.
    std::optional<std::string> reason{};

    bool operator==(const CancelRequestResult&) const = default;
};

template <>
struct codec::Record<CancelRequestResult> {
    static constexpr auto fields = codec::fields(codec::required("canceled", &CancelRequestResult::canceled),
                                                 codec::optional("reason", &CancelRequestResult::reason));
};

}  // namespace corvane
