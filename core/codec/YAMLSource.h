#pragma once

#include "core/codec/DecodeContext.h"
#include "core/yaml/Node.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::codec {

// A node of the deck's YAML tree as seen by the record decoders.
//
// Scalars carry no type of their own: a scalar is read as a number or a flag only where the
// field asks for one, so `label: 123` is the text "123". The rules for those reads:
// - null: a plain "", "~", "null", "Null" or "NULL" (or a "!!null" tag) counts as absent;
// - booleans: true/false, yes/no and on/off, each all lower case, capitalised or all upper
//   case (the YAML 1.1 words most decks are written with, without the single letters y/n);
// - integers: an optional sign and decimal digits, or 0x followed by hexadecimal digits, or
//   0o followed by octal digits; a value outside the target's range is refused as corrupted;
// - floating-point numbers: the integer forms above and decimal fractions with an optional
//   exponent (1.5, .5, 2., 1e3, -2.5E-3); .inf and .nan are refused as corrupted, since no
//   deck setting has a use for them.
// Aliases are followed transparently.
class YAMLSource {
public:
    explicit YAMLSource(const yaml::Node& node) : node_(&node.resolved()) {}

    const yaml::Node& node() const { return *node_; }

    bool isNull() const { return node_->isScalar() && node_->isNullScalar(); }
    bool isMapping() const { return node_->isMapping(); }
    bool isSequence() const { return node_->isSequence(); }

    std::string readString(DecodeContext& context) const;
    bool readBool(DecodeContext& context) const;
    std::int64_t readInt(DecodeContext& context) const;
    std::uint64_t readUInt64(DecodeContext& context) const;
    double readDouble(DecodeContext& context) const;

    // Mappings: calls visit(keyText, valueSource) for each pair whose key is a scalar, in order.
    template <class Visit>
    void forEachMember(Visit&& visit) const {
        for (const yaml::Pair& pair : node_->pairs()) {
            const yaml::Node& key = pair.key->resolved();
            if (key.isScalar()) visit(key.scalar(), YAMLSource(*pair.value));
        }
    }

    // Mappings: whether a pair with this scalar key exists (a null value counts as present).
    bool hasMember(std::string_view key) const { return node_->find(key) != nullptr; }
    // Mappings: the value under a scalar key, null values included.
    std::optional<YAMLSource> member(std::string_view key) const {
        if (const yaml::Node* value = node_->find(key)) return YAMLSource(*value);
        return std::nullopt;
    }

    // Sequences.
    std::size_t count() const { return node_->items().size(); }
    YAMLSource element(std::size_t index) const { return YAMLSource(*node_->items()[index]); }

    // What the node is, for type-mismatch messages ("a mapping", "a sequence", "a scalar").
    std::string_view kindDescription() const;

    // Throws a type mismatch unless the node is a mapping / sequence.
    void requireMapping(DecodeContext& context) const;
    void requireSequence(DecodeContext& context) const;

private:
    std::string_view requireScalar(ExpectedType expected, DecodeContext& context) const;

    const yaml::Node* node_;
};

}  // namespace corvane::codec
