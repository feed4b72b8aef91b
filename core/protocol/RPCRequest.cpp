/*
 * Converts requests between the struct and its JSON form. The decode overloads share one template
 * whose checks throw, and RPCDecoding::catching turns the throw into an unexpected value. A
 * request is returned only after every field has passed, so callers never see a half-filled one.
 */
#include "core/protocol/RPCRequest.h"

#include "core/codec/JSONText.h"
#include "core/protocol/RPCDecoding.h"

namespace corvane {
namespace {

// Instantiated with a const value for the copying overload and a mutable one for the consuming
// overload.
template <class Value>
RPCRequest decodeRequest(Value& value, const codec::CodingPath& path) {
    auto& object = RPCDecoding::strictContainer(value, {"jsonrpc", "id", "method", "params"}, path);
    RPCRequest request;

    request.jsonrpc = RPCDecoding::requiredString("jsonrpc", object, path);
    RPCDecoding::requireVersion2(request.jsonrpc, path);

    // The id is read as a string, so a numeric id such as 7 is not accepted as a request id here.
    request.id = RPCDecoding::requiredString("id", object, path);
    RPCDecoding::requireNonEmpty(request.id, "id", path);

    request.method = RPCDecoding::requiredString("method", object, path);
    RPCDecoding::requireNonEmpty(request.method, "method", path);

    request.params = RPCDecoding::optionalObject("params", object, path);
    return request;
}

}  // namespace

std::expected<RPCRequest, codec::DecodingError> RPCRequest::decode(const JSONValue& value, codec::CodingPath path) {
    return RPCDecoding::catching([&] { return decodeRequest(value, path); }, path);
}

std::expected<RPCRequest, codec::DecodingError> RPCRequest::decode(JSONValue&& value, codec::CodingPath path) {
    return RPCDecoding::catching([&] { return decodeRequest(value, path); }, path);
}

JSONValue encode(const RPCRequest& request) {
    JSONObject object;
    object.append("jsonrpc", request.jsonrpc);
    object.append("id", request.id);
    object.append("method", request.method);
    // Tests the optional, not its content: an empty params object is written, an absent one is
    // not.
    if (request.params) object.append("params", *request.params);
    return object;
}

std::expected<std::string, JSONWriteError> toJSONText(const RPCRequest& request) { return toJSONText(encode(request)); }

}  // namespace corvane
