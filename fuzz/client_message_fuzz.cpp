// Arbitrary bytes as one inbound phone frame: envelope decoding, then the typed message of a
// request, and the same bytes as a flat tagged object. Whatever decodes must encode and decode
// back to the same message.

#include "core/codec/JSONText.h"
#include "core/protocol/ClientMessage.h"
#include "core/protocol/RPCEnvelope.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

namespace {

void requireRoundTrip(const corvane::ClientMessage& message) {
    auto flat = corvane::ClientMessage::decode(corvane::encode(message));
    if (!flat || *flat != message) std::abort();
    auto request = corvane::ClientMessage::decode(message.request("fuzz"));
    if (!request || *request != message) std::abort();
}

void decodeFrame(std::string_view text) {
    auto envelope = corvane::decodeEnvelope(text);
    if (!envelope) return;
    if (auto* request = std::get_if<corvane::RPCRequest>(&*envelope)) {
        auto message = corvane::ClientMessage::decode(std::move(*request));
        if (message) requireRoundTrip(*message);
    }
}

void decodeFlatObject(std::string_view text) {
    auto value = corvane::parseJSON(text);
    if (!value) return;
    auto message = corvane::ClientMessage::decode(*value);
    if (message) requireRoundTrip(*message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    decodeFrame(text);
    decodeFlatObject(text);
    return 0;
}
