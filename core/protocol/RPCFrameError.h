#pragma once

#include "core/codec/DecodingError.h"
#include "core/codec/JSONText.h"

#include <string>
#include <variant>

namespace corvane {

// Why an inbound frame gave no envelope: its text is not JSON (or nests too deep), or it is
// JSON that is not a valid JSON-RPC message. The server answers the two differently.
struct RPCFrameError {
    std::variant<JSONParseError, codec::DecodingError> reason;

    bool isSyntaxError() const { return std::holds_alternative<JSONParseError>(reason); }
    const JSONParseError* syntaxError() const { return std::get_if<JSONParseError>(&reason); }
    const codec::DecodingError* decodingError() const { return std::get_if<codec::DecodingError>(&reason); }

    // One line for logs and error details.
    std::string describe() const;
};

}  // namespace corvane
