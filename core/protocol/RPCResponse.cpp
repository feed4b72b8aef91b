#include "core/protocol/RPCResponse.h"

#include "core/codec/JSONText.h"
#include "core/protocol/RPCDecoding.h"

namespace corvane {
namespace {

template <class Value>
RPCResponse decodeResponse(Value& value, const codec::CodingPath& path) {
    auto& object = RPCDecoding::strictContainer(value, {"jsonrpc", "id", "result", "error"}, path);
    RPCResponse response;

    response.jsonrpc = RPCDecoding::requiredString("jsonrpc", object, path);
    RPCDecoding::requireVersion2(response.jsonrpc, path);

    response.id = RPCDecoding::requiredString("id", object, path);
    RPCDecoding::requireNonEmpty(response.id, "id", path);

    auto* result = object.find("result");
    auto* error = object.find("error");
    if ((result == nullptr) == (error == nullptr)) {
        throw codec::DecodingError::dataCorrupted(path, "Response must contain exactly one of 'result' or 'error'");
    }
    if (error != nullptr) {
        auto decoded = RPCError::decode(RPCDecoding::take(*error), RPCDecoding::appending(path, "error"));
        if (!decoded) throw std::move(decoded.error());
        response.error = std::move(*decoded);
    } else {
        response.result = RPCDecoding::take(*result);
    }
    return response;
}

}  // namespace

std::expected<RPCResponse, codec::DecodingError> RPCResponse::decode(const JSONValue& value, codec::CodingPath path) {
    return RPCDecoding::catching([&] { return decodeResponse(value, path); }, path);
}

std::expected<RPCResponse, codec::DecodingError> RPCResponse::decode(JSONValue&& value, codec::CodingPath path) {
    return RPCDecoding::catching([&] { return decodeResponse(value, path); }, path);
}

JSONValue encode(const RPCResponse& response) {
    JSONObject object;
    object.append("jsonrpc", response.jsonrpc);
    object.append("id", response.id);
    if (response.result) object.append("result", *response.result);
    if (response.error) object.append("error", encode(*response.error));
    return object;
}

std::expected<std::string, JSONWriteError> toJSONText(const RPCResponse& response) {
    return toJSONText(encode(response));
}

}  // namespace corvane
