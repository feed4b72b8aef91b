/*
 * Converts between JSONValue trees and YAML. On the way out, buildNode turns a value into nodes of
 * one DocumentBuilder, and toYAMLText emits the finished document. On the way in, yamlToJSON walks
 * the node tree and leaves plain scalars to plainScalarToJSON, which picks a type from the text
 * alone. Reading reports bad input through the DecodeContext and relies on those calls not
 * returning, while toYAMLText returns its error as a value.
 */
#include "core/codec/Coding.h"

#include "core/codec/JSONText.h"
#include "core/codec/ScalarText.h"
#include "core/yaml/Document.h"
#include "core/yaml/ScalarWords.h"

#include <cmath>
#include <string>
#include <vector>

namespace corvane::codec {
namespace {

// Recurses depth first, so the children exist before the mapping or sequence that points to them.
// Flags, numbers and null ask for the plain style because yamlToJSON reads any other style as
// text.
const yaml::Node* buildNode(yaml::DocumentBuilder& builder, const JSONValue& value) {
    switch (value.kind()) {
        case JSONValue::Kind::String: return builder.scalar(value.asString());
        case JSONValue::Kind::Bool:
            return builder.scalar(*value.boolValue() ? "true" : "false", yaml::ScalarStyle::Plain);
        case JSONValue::Kind::Int:
        case JSONValue::Kind::Double: return builder.scalar(yamlNumberText(value), yaml::ScalarStyle::Plain);
        case JSONValue::Kind::Null: return builder.scalar("null", yaml::ScalarStyle::Plain);
        case JSONValue::Kind::Object: {
            const JSONObject& object = value.asObject();
            std::vector<yaml::Pair> pairs;
            pairs.reserve(object.size());
            for (const auto& [key, member] : object) {
                pairs.push_back({builder.scalar(key), buildNode(builder, member)});
            }
            // Block style has no way to write an empty collection, so an empty one takes the flow
            // form {}.
            return builder.mapping(pairs, pairs.empty() ? yaml::CollectionStyle::Flow : yaml::CollectionStyle::Block);
        }
        case JSONValue::Kind::Array: {
            const JSONArray& array = value.asArray();
            std::vector<const yaml::Node*> items;
            items.reserve(array.size());
            for (const JSONValue& element : array) items.push_back(buildNode(builder, element));
            return builder.sequence(items, items.empty() ? yaml::CollectionStyle::Flow : yaml::CollectionStyle::Block);
        }
    }
    return builder.scalar("null", yaml::ScalarStyle::Plain);
}

// The YAML core schema's reading of a plain scalar.
JSONValue plainScalarToJSON(std::string_view text, DecodeContext& context) {
    if (yaml::ScalarWords::isNull(text)) return JSONValue();
    if (auto flag = yaml::ScalarWords::coreBool(text)) return JSONValue(*flag);
    if (yaml::ScalarWords::isNonFiniteFloat(text)) {
        context.dataCorrupted("Number " + std::string(text) + " is not finite.");
    }
    // Signed is preferred and unsigned takes only what lies above it: 5 becomes a signed value,
    // 18446744073709551615 an unsigned one, and -9223372036854775809 fits neither and is refused
    // rather than rounded to a double.
    if (auto number = scalar_text::parseInteger(text)) {
        if (number->fitsInt64()) return JSONValue(static_cast<long long>(number->asInt64()));
        if (number->fitsUInt64()) return JSONValue(static_cast<unsigned long long>(number->magnitude));
        context.dataCorrupted("Number " + std::string(text) + " does not fit in a 64-bit integer.");
    }
    if (auto number = scalar_text::parseDecimalFloat(text)) {
        // A well-formed text can still be too large: "1e400" parses to infinity and is refused
        // here.
        if (!std::isfinite(*number)) context.dataCorrupted("Number " + std::string(text) + " is not finite.");
        return JSONValue(*number);
    }
    // Whatever matched no earlier form, such as "1.2.3", is ordinary text and not an error.
    return JSONValue(std::string(text));
}

}  // namespace

yaml::DocumentPtr toYAMLDocument(const JSONValue& value) {
    yaml::DocumentBuilder builder;
    const yaml::Node* root = buildNode(builder, value);
    return builder.finish(root);
}

// Expects a value that holds a number. When toJSONText gives no text, the rest takes the value to
// be non-finite, so anything that is neither NaN nor below zero is written as .inf.
std::string yamlNumberText(const JSONValue& number) {
    if (auto text = toJSONText(number)) return std::move(*text);
    const double value = *number.doubleValue();
    if (std::isnan(value)) return ".nan";
    return value < 0 ? "-.inf" : ".inf";
}

std::expected<std::string, yaml::YAMLError> toYAMLText(const JSONValue& value, const yaml::EmitOptions& options) {
    // Checked before any node is built, because toYAMLDocument has no such check and would write
    // .nan or .inf.
    if (!isWritableAsJSON(value)) {
        yaml::YAMLError error;
        error.kind = yaml::YAMLError::Kind::Representer;
        error.problem = "a number is not finite";
        return std::unexpected(std::move(error));
    }
    yaml::DocumentPtr document = toYAMLDocument(value);
    return yaml::emit(document->root(), options);
}

JSONValue yamlToJSON(const YAMLSource& source, DecodeContext& context) {
    const yaml::Node& node = source.node();
    if (node.isMapping()) {
        JSONObject object;
        for (const yaml::Pair& pair : node.pairs()) {
            // Values have their aliases followed by the YAMLSource constructor; keys are not
            // wrapped in one, so they are resolved here.
            const yaml::Node& key = pair.key->resolved();
            if (!key.isScalar()) context.dataCorrupted("Mapping keys must be texts.");
            // A named local, so that the step lasts through the recursive read of the member's
            // value.
            DecodeContext::Step step(context, key.scalar());
            object.set(std::string(key.scalar()), yamlToJSON(YAMLSource(*pair.value), context));
        }
        return JSONValue(std::move(object));
    }
    if (node.isSequence()) {
        JSONArray array;
        array.reserve(node.items().size());
        for (std::size_t index = 0; index < node.items().size(); ++index) {
            DecodeContext::Step step(context, index);
            array.push_back(yamlToJSON(YAMLSource(*node.items()[index]), context));
        }
        return JSONValue(std::move(array));
    }
    if (node.isNullScalar()) return JSONValue();
    // Quoting or a string tag settles the type: a quoted "123" stays text, while a plain 123 goes
    // on to become a number.
    if (node.scalarStyle() != yaml::ScalarStyle::Plain || node.tag() == "tag:yaml.org,2002:str") {
        return JSONValue(std::string(node.scalar()));
    }
    return plainScalarToJSON(node.scalar(), context);
}

}  // namespace corvane::codec
