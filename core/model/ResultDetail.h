#pragma once

#include "core/codec/Record.h"

#include <string>

namespace corvane {

// The code and sentence of an error or warning in a press result.
struct ResultDetail {
    // snake_case, such as the codes of the host's error types.
    std::string code{};
    std::string message{};

    bool operator==(const ResultDetail&) const = default;
};

template <>
struct codec::Record<ResultDetail> {
    static constexpr auto fields =
        codec::fields(codec::required("code", &ResultDetail::code), codec::required("message", &ResultDetail::message));
};

}  // namespace corvane
