#pragma once

#include "core/editing/EditRejection.h"
#include "core/protocol/RPCError.h"

#include <optional>

namespace corvane {

// The JSON-RPC error of a refusal: code -32030, the message, and data with "domainCode" and,
// when the target id is present and not empty, "details".
RPCError rpcError(const EditRejection& rejection);

// The refused edit that an error reply carries, as the phone reads it: the error's message with
// "domainCode" and "details" of its data (EditRejection::fromRPCError). Nothing when the data
// names no rejection code; a "details" that is no text counts as absent.
std::optional<EditRejection> editRejection(const RPCError& error);

}  // namespace corvane
