/*
 * Reads and writes responses, keeping an absent result distinct from a JSON null. Decoding throws
 * inside RPCDecoding::catching and hands the nested error object to RPCError. Text output has two
 * direct routes that share the same opening: one from the struct, one from a result already
 * serialized.
 */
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
    // Equal answers mean both or neither are there: with neither, true == true throws; with only
    // "error", true == false passes.
    if ((result == nullptr) == (error == nullptr)) {
        throw codec::DecodingError::dataCorrupted(path, "Response must contain exactly one of 'result' or 'error'");
    }
    if (error != nullptr) {
        // The extended path makes a fault inside the object point below "error" and not at the
        // whole response.
        auto decoded = RPCError::decode(RPCDecoding::take(*error), RPCDecoding::appending(path, "error"));
        // RPCError::decode returns its failure, so it is thrown again to reach the catching
        // wrapper of this decode.
        if (!decoded) throw std::move(decoded.error());
        response.error = std::move(*decoded);
    } else {
        // A JSON null is stored as a present result, so encode writes it back.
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

namespace {

// Leaves the object open after the id: the caller must add the remaining members and the closing
// brace.
void appendEnvelopeStart(std::string_view jsonrpc, std::string_view id, std::string& out) {
    out += R"({"jsonrpc":)";
    appendJSONString(jsonrpc, out);
    out += R"(,"id":)";
    appendJSONString(id, out);
}

}  // namespace

// The same text as toJSONText(encode(response)), written straight from the response: the
// host answers every request through here, and encode would copy the whole result first.
std::expected<std::string, JSONWriteError> toJSONText(const RPCResponse& response) {
    std::string out;
    out.reserve(256);
    appendEnvelopeStart(response.jsonrpc, response.id, out);
    if (response.result) {
        out += R"(,"result":)";
        // On failure only the error is returned, and the partly written text is dropped.
        if (auto written = appendJSONText(*response.result, out); !written) return std::unexpected(written.error());
    }
    if (response.error) {
        out += R"(,"error":)";
        if (auto written = appendJSONText(encode(*response.error), out); !written)
            return std::unexpected(written.error());
    }
    out.push_back('}');
    return out;
}

std::string resultResponseText(std::string_view id, std::string_view resultText) {
    std::string out;
    // The fixed text around a plain id and the result takes 35 bytes, so 40 leaves a little room
    // for escapes in the id before the string has to grow.
    out.reserve(resultText.size() + id.size() + 40);
    appendEnvelopeStart(RPCResponse::version, id, out);
    out += R"(,"result":)";
    // Copied in without parsing or escaping, so it must be one complete JSON value; empty text
    // would leave "result": with nothing after it.
    out += resultText;
    out.push_back('}');
    return out;
}

}  // namespace corvane
