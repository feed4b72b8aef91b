/*
 * Names the case of a typed argument and encodes it as an object, visiting the variant once for
 * the type text and once for the payload.
 */
#include "core/model/ActionValue.h"

#include <type_traits>

namespace corvane {

std::string_view ActionValue::typeText() const {
    return std::visit(
        [](const auto& value) -> std::string_view {
            using V = std::decay_t<decltype(value)>;
            // Types are compared exactly, so a bool is never reported as an int; Null is the case
            // left over.
            if constexpr (std::is_same_v<V, std::string>) return "string";
            if constexpr (std::is_same_v<V, std::int64_t>) return "int";
            if constexpr (std::is_same_v<V, double>) return "double";
            if constexpr (std::is_same_v<V, bool>) return "bool";
            return "null";
        },
        payload);
}

JSONValue codec::ValueCoder<ActionValue>::encode(const ActionValue& value) {
    JSONObject out;
    out.append("type", JSONValue(std::string(value.typeText())));
    std::visit(
        [&](const auto& payload) {
            using V = std::decay_t<decltype(payload)>;
            // Decoding "null" reads no "value", so none is written.
            if constexpr (!std::is_same_v<V, ActionValue::Null>) out.append("value", codec::encodeValue(payload));
        },
        value.payload);
    return JSONValue(std::move(out));
}

}  // namespace corvane
