#pragma once

#include "core/codec/DecodingError.h"
#include "core/protocol/UnknownMessageTypeError.h"

#include <string>
#include <variant>

namespace corvane {

// Why a flat typed message gave no value: its tag names no case, or the object (its "type"
// key included) did not decode.
struct MessageDecodingError {
    std::variant<UnknownMessageTypeError, codec::DecodingError> reason;

    const UnknownMessageTypeError* unknownType() const { return std::get_if<UnknownMessageTypeError>(&reason); }
    const codec::DecodingError* decodingError() const { return std::get_if<codec::DecodingError>(&reason); }

    // One line for logs and error details.
    std::string describe() const {
        if (const auto* unknown = unknownType()) return unknown->describe();
        return decodingError()->describe();
    }

    bool operator==(const MessageDecodingError&) const = default;
};

}  // namespace corvane
