#pragma once

// Entry points of record coding: decode a value from the deck's YAML or from JSON, encode
// it to JSON or to YAML text.

#include "core/codec/EnumCoding.h"
#include "core/codec/JSONSource.h"
#include "core/codec/Record.h"
#include "core/codec/YAMLSource.h"
#include "core/yaml/Emitter.h"
#include "core/yaml/Node.h"

#include <expected>
#include <new>
#include <string>

namespace corvane::codec {

template <class V>
std::expected<V, DecodingError> decodeYAML(const yaml::Node& node) {
    DecodeContext context;
    try {
        return ValueCoder<V>::decode(YAMLSource(node), context);
    } catch (DecodeFailure& failure) {
        return std::unexpected(std::move(failure.error));
    } catch (const std::bad_alloc&) {
        return std::unexpected(DecodingError::outOfMemory(context.path()));
    }
}

template <class V>
std::expected<V, DecodingError> decodeJSON(const JSONValue& value) {
    DecodeContext context;
    try {
        return ValueCoder<V>::decode(JSONSource(value), context);
    } catch (DecodeFailure& failure) {
        return std::unexpected(std::move(failure.error));
    } catch (const std::bad_alloc&) {
        return std::unexpected(DecodingError::outOfMemory(context.path()));
    }
}

template <class V>
JSONValue encodeJSON(const V& value) {
    return ValueCoder<V>::encode(value);
}

// Builds the YAML node tree of a JSON value: texts become scalars that the emitter quotes
// where needed, numbers and flags plain scalars, null a plain "null", objects block
// mappings in member order (empty ones "{}"), arrays block sequences (empty ones "[]").
yaml::DocumentPtr toYAMLDocument(const JSONValue& value);

// A number as a plain YAML scalar: as JSON writes it, and a non-finite one, which JSON has no
// form for, in YAML's spelling (".inf", "-.inf", ".nan"), which the deck's readers refuse.
std::string yamlNumberText(const JSONValue& number);

// The YAML text of a JSON value (see toYAMLDocument and yaml::emit); refuses a non-finite
// number, as the JSON writer does.
std::expected<std::string, yaml::YAMLError> toYAMLText(const JSONValue& value, const yaml::EmitOptions& options = {});

template <class V>
std::expected<std::string, yaml::YAMLError> encodeYAMLText(const V& value, const yaml::EmitOptions& options = {}) {
    return toYAMLText(encodeJSON(value), options);
}

// Reads a YAML node as a free-form JSON value, with the YAML core schema's types for plain
// scalars (null, booleans, integers, floating-point numbers); quoted scalars are texts.
// Fails as corrupted data on a non-finite number or a non-scalar mapping key.
JSONValue yamlToJSON(const YAMLSource& source, DecodeContext& context);

// A free-form JSON value (a "params" member, say).
template <>
struct ValueCoder<JSONValue> {
    static JSONValue decode(const JSONSource& source, DecodeContext&) { return source.value(); }
    static JSONValue decode(const YAMLSource& source, DecodeContext& context) { return yamlToJSON(source, context); }
    static JSONValue encode(const JSONValue& value) { return value; }
};

}  // namespace corvane::codec
