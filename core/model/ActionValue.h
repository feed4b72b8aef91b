#pragma once

#include "core/codec/Record.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace corvane {

// One typed argument that the phone sends with a provider action. Coded as an object
// {"type": "string"|"int"|"double"|"bool"|"null", "value": payload}; the null case has no
// "value". The type text is strict: any other text fails the enclosing message.
struct ActionValue {
    struct Null {
        bool operator==(const Null&) const = default;
    };
    // In case order: string, int, double, bool, null.
    using Payload = std::variant<std::string, std::int64_t, double, bool, Null>;

    Payload payload = Null{};

    // Same case and equal payloads; doubles compare numerically.
    bool operator==(const ActionValue&) const = default;

    static ActionValue string(std::string text) { return {Payload(std::in_place_type<std::string>, std::move(text))}; }
    static ActionValue integer(std::int64_t number) { return {Payload(std::in_place_type<std::int64_t>, number)}; }
    static ActionValue floating(double number) { return {Payload(std::in_place_type<double>, number)}; }
    static ActionValue boolean(bool flag) { return {Payload(std::in_place_type<bool>, flag)}; }
    static ActionValue null() { return {}; }

    bool isNull() const { return std::holds_alternative<Null>(payload); }
    // The case's text: "string", "int", "double", "bool" or "null".
    std::string_view typeText() const;
};

template <>
struct codec::ValueCoder<ActionValue> {
    template <class Source>
    static ActionValue decode(const Source& source, DecodeContext& context) {
        source.requireMapping(context);
        std::string type = readType(source, context);
        if (type == "string") return ActionValue::string(readValue<std::string>(source, context));
        if (type == "int") return ActionValue::integer(readValue<std::int64_t>(source, context));
        if (type == "double") return ActionValue::floating(readValue<double>(source, context));
        if (type == "bool") return ActionValue::boolean(readValue<bool>(source, context));
        if (type == "null") return ActionValue::null();
        context.dataCorrupted("Unknown ActionValue type: " + type);
    }

    static JSONValue encode(const ActionValue& value);

private:
    template <class Source>
    static std::string readType(const Source& source, DecodeContext& context) {
        auto type = source.member("type");
        if (!type) context.keyNotFound("type");
        DecodeContext::Step step(context, "type");
        return ValueCoder<std::string>::decode(*type, context);
    }

    template <class V, class Source>
    static V readValue(const Source& source, DecodeContext& context) {
        auto value = source.member("value");
        if (!value) context.keyNotFound("value");
        DecodeContext::Step step(context, "value");
        return ValueCoder<V>::decode(*value, context);
    }
};

}  // namespace corvane
