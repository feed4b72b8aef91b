#pragma once

#include "core/codec/DecodeContext.h"
#include "core/codec/JSONValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::codec {

// A JSON value as seen by the record decoders. JSON is strict: a text field takes only a
// string, a flag only true or false, an integer field only an integer (never 1.0), a
// floating-point field any number.
class JSONSource {
public:
    explicit JSONSource(const JSONValue& value) : value_(&value) {}

    const JSONValue& value() const { return *value_; }

    bool isNull() const { return value_->isNull(); }
    bool isMapping() const { return value_->isObject(); }
    bool isSequence() const { return value_->isArray(); }

    std::string readString(DecodeContext& context) const;
    bool readBool(DecodeContext& context) const;
    std::int64_t readInt(DecodeContext& context) const;
    std::uint64_t readUInt64(DecodeContext& context) const;
    double readDouble(DecodeContext& context) const;

    template <class Visit>
    void forEachMember(Visit&& visit) const {
        for (const auto& [key, member] : value_->asObject()) visit(std::string_view(key), JSONSource(member));
    }

    bool hasMember(std::string_view key) const { return value_->find(key) != nullptr; }
    std::optional<JSONSource> member(std::string_view key) const {
        if (const JSONValue* member = value_->find(key)) return JSONSource(*member);
        return std::nullopt;
    }

    std::size_t count() const { return value_->asArray().size(); }
    JSONSource element(std::size_t index) const { return JSONSource(value_->asArray()[index]); }

    // What the value is, for type-mismatch messages ("a string", "a number", ...).
    std::string_view kindDescription() const;

    void requireMapping(DecodeContext& context) const;
    void requireSequence(DecodeContext& context) const;

private:
    void requireNotNull(ExpectedType expected, DecodeContext& context) const;

    const JSONValue* value_;
};

}  // namespace corvane::codec
