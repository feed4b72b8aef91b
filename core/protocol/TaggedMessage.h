#pragma once

// The flat tagged form shared by the typed messages of both directions: one JSON object whose
// "type" holds the case's tag and whose other keys are the case's payload.
//
// A message type `M` provides `M::Payload` (a std::variant of one coded record per case) and
// `M::MessageType` (an enumeration listing the cases in the same order, coded as their tags).

#include "core/codec/Coding.h"
#include "core/codec/EnumCoding.h"
#include "core/codec/JSONSource.h"
#include "core/codec/JSONValue.h"
#include "core/protocol/MessageDecodingError.h"

#include <cstddef>
#include <expected>
#include <new>
#include <string>
#include <utility>
#include <variant>

namespace corvane::TaggedMessage {

template <class M>
constexpr bool casesMatchTags() {
    using Traits = codec::EnumTraits<typename M::MessageType>;
    if (Traits::cases.size() != std::variant_size_v<typename M::Payload>) return false;
    for (std::size_t i = 0; i < Traits::cases.size(); ++i) {
        if (static_cast<std::size_t>(Traits::cases[i].first) != i) return false;
    }
    return true;
}

namespace detail {

template <class M, std::size_t I>
M decodeCase(const codec::JSONSource& source, codec::DecodeContext& context) {
    using Case = std::variant_alternative_t<I, typename M::Payload>;
    return M{typename M::Payload(std::in_place_index<I>, codec::decodeRecord<Case>(source, context))};
}

template <class M, std::size_t... I>
M decodePayload(typename M::MessageType type, const codec::JSONSource& source, codec::DecodeContext& context,
                std::index_sequence<I...>) {
    using Decoder = M (*)(const codec::JSONSource&, codec::DecodeContext&);
    static constexpr Decoder decoders[] = {&decodeCase<M, I>...};
    return decoders[static_cast<std::size_t>(type)](source, context);
}

}  // namespace detail

// Reads the payload keys of case `type` from an object; keys the case does not know, "type"
// among them, are ignored. Throws codec::DecodeFailure.
template <class M>
M decodePayload(typename M::MessageType type, const codec::JSONSource& source, codec::DecodeContext& context) {
    static_assert(casesMatchTags<M>());
    return detail::decodePayload<M>(type, source, context,
                                    std::make_index_sequence<std::variant_size_v<typename M::Payload>>{});
}

// Reads a flat tagged object: "type" as text (missing, null or not text fails as the reader's
// error), the tag looked up exactly (none: UnknownMessageTypeError), then the case's keys.
template <class M>
std::expected<M, MessageDecodingError> decode(const JSONValue& flat) {
    codec::DecodeContext context;
    try {
        codec::JSONSource source(flat);
        source.requireMapping(context);
        auto typeMember = source.member("type");
        if (!typeMember) context.keyNotFound("type");
        std::string tag;
        {
            codec::DecodeContext::Step step(context, "type");
            tag = typeMember->readString(context);
        }
        auto type = codec::enumFromRawText<typename M::MessageType>(tag);
        if (!type) return std::unexpected(MessageDecodingError{UnknownMessageTypeError{std::move(tag)}});
        return decodePayload<M>(*type, source, context);
    } catch (codec::DecodeFailure& failure) {
        return std::unexpected(MessageDecodingError{std::move(failure.error)});
    } catch (const std::bad_alloc&) {
        return std::unexpected(MessageDecodingError{codec::DecodingError::outOfMemory(context.path())});
    }
}

// The case's payload keys in writing order, without "type".
template <class M>
JSONObject payloadObject(const M& message) {
    JSONObject out;
    std::visit([&](const auto& payload) { codec::encodeRecordInto(payload, out); }, message.payload);
    return out;
}

// "type" with the case's tag first, then the payload keys.
template <class M>
JSONValue encode(const M& message) {
    JSONObject out;
    out.append("type", JSONValue(codec::rawText(message.type())));
    std::visit([&](const auto& payload) { codec::encodeRecordInto(payload, out); }, message.payload);
    return JSONValue(std::move(out));
}

}  // namespace corvane::TaggedMessage
