/*
 * Reads and writes the error object of a JSON-RPC reply. Both decode overloads run one throwing
 * template inside catching, and the text form is built from the encoded tree.
 */
#include "core/protocol/RPCError.h"

#include "core/codec/JSONText.h"
#include "core/protocol/RPCDecoding.h"

namespace corvane {
namespace {

// Checks run in a fixed order and the first failure wins: unknown keys, then "code", then
// "message". An unknown key is therefore reported even when "code" is missing too.
template <class Value>
RPCError decodeError(Value& value, const codec::CodingPath& path) {
    auto& object = RPCDecoding::strictContainer(value, {"code", "message", "data"}, path);
    RPCError error;

    const JSONValue* code = object.find("code");
    if (code == nullptr) throw codec::DecodingError::keyNotFound(path, "code", "Missing required key 'code'");
    error.code = RPCDecoding::readInt64(*code, RPCDecoding::appending(path, "code"));

    error.message = RPCDecoding::requiredString("message", object, path);
    RPCDecoding::requireNonEmpty(error.message, "message", path);

    // A null "data" counts as absent, so encoding the decoded error again leaves the key out.
    if (auto* data = object.find("data"); data != nullptr && !data->isNull()) error.data = RPCDecoding::take(*data);
    return error;
}

}  // namespace

std::expected<RPCError, codec::DecodingError> RPCError::decode(const JSONValue& value, codec::CodingPath path) {
    return RPCDecoding::catching([&] { return decodeError(value, path); }, path);
}

// The named parameter is a mutable lvalue, so decodeError deduces a non-const Value and take moves
// "data" out.
std::expected<RPCError, codec::DecodingError> RPCError::decode(JSONValue&& value, codec::CodingPath path) {
    return RPCDecoding::catching([&] { return decodeError(value, path); }, path);
}

JSONValue encode(const RPCError& error) {
    JSONObject object;
    object.append("code", static_cast<long long>(error.code));
    object.append("message", error.message);
    if (error.data) object.append("data", *error.data);
    return object;
}

std::expected<std::string, JSONWriteError> toJSONText(const RPCError& error) { return toJSONText(encode(error)); }

}  // namespace corvane
