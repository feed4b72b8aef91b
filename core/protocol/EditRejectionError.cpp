/*
 * Turns a refused edit into a JSON-RPC error and back: one function packs code and target id into
 * the error's data, the other pulls them out and leaves the verdict to
 * EditRejection::fromRPCError.
 */
#include "core/protocol/EditRejectionError.h"

#include <string>
#include <string_view>

namespace corvane {

RPCError rpcError(const EditRejection& rejection) {
    JSONObject data;
    data.append("domainCode", JSONValue(std::string(codec::rawText(rejection.code))));
    // An empty id is written like an absent one, so editRejection passes on no details for either.
    if (rejection.targetId && !rejection.targetId->empty()) data.append("details", JSONValue(*rejection.targetId));
    return RPCError::make(EditRejection::rpcErrorCode, rejection.message, JSONValue(std::move(data)));
}

std::optional<EditRejection> editRejection(const RPCError& error) {
    std::optional<std::string_view> domainCode;
    std::optional<std::string> details;
    if (error.data) {
        if (const JSONValue* code = error.data->find("domainCode")) domainCode = code->stringValue();
        if (const JSONValue* detail = error.data->find("details")) {
            if (auto text = detail->stringValue()) details = std::string(*text);
        }
    }
    return EditRejection::fromRPCError(error.code, domainCode, error.message, std::move(details));
}

}  // namespace corvane
