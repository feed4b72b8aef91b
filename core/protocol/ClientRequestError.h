#pragma once

#include "core/protocol/MessageDecodingError.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace corvane {

// Why a phone's JSON-RPC request gave no `ClientMessage`: its method is none of the phone
// methods, or its params do not decode as that method's message.
struct ClientRequestError {
    enum class Kind { methodNotFound, invalidParams };

    Kind kind = Kind::methodNotFound;
    // The request's method.
    std::string method;
    // invalidParams: why the params did not decode.
    std::optional<MessageDecodingError> paramsError;

    static ClientRequestError methodNotFound(std::string method) {
        return {Kind::methodNotFound, std::move(method), std::nullopt};
    }
    static ClientRequestError invalidParams(std::string method, MessageDecodingError error) {
        return {Kind::invalidParams, std::move(method), std::move(error)};
    }

    // The JSON-RPC error this failure is answered with.
    std::int64_t rpcErrorCode() const { return kind == Kind::methodNotFound ? -32601 : -32602; }
    std::string_view rpcErrorMessage() const {
        return kind == Kind::methodNotFound ? "Method not found" : "Invalid params";
    }
    std::string_view domainCode() const { return kind == Kind::methodNotFound ? "method_not_found" : "invalid_params"; }
    // The error's details: the method name, or the decoding failure.
    std::string details() const { return paramsError ? paramsError->describe() : method; }

    bool operator==(const ClientRequestError&) const = default;
};

}  // namespace corvane
