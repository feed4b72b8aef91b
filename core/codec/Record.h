#pragma once

// Declaring how a record is coded.
//
// A record is a plain struct. Its keys are declared once, in declaration order, by
// specialising `codec::Record`:
//
//     template <> struct codec::Record<ChainStep> {
//         static constexpr auto fields = codec::fields(
//             codec::required("buttonId", &ChainStep::buttonId),
//             codec::optional("delay", &ChainStep::delay));
//     };
//
// That one declaration decodes the record from the deck's YAML and from JSON and encodes
// it to JSON and YAML (see Coding.h). The rules, shared by every record:
// - keys are read in declaration order and the first failing key ends decoding;
// - a null value counts as absent; keys the record does not know are ignored;
// - `required` keys must be present and not null;
// - `optional` keys (members of type std::optional, or another optional type that declares its
//   own `codec::optional`) stay absent when missing and are left out when encoding;
// - `defaulted` keys take a default when missing or null and are always written;
// - `custom` keys decode and encode through two functions of the record's own.
// A record whose keys are written in another order than they are read also declares
// `encodeOrder`, every key once in writing order:
//
//     static constexpr std::array encodeOrder = {std::string_view("id"), ...};
//
// A record whose writing is not a reordering of its keys (a message that writes itself
// flat, say) declares `encodeFields`, descriptors used only for writing.

#include "core/codec/DecodeContext.h"
#include "core/codec/JSONValue.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvane::codec {

class YAMLSource;
class JSONSource;

// Specialised per record type; see above.
template <class T>
struct Record;

// How one value type is read from a source (YAMLSource or JSONSource) and written to JSON.
// Specialised below for texts, flags, numbers, lists, maps, records and enumerations; a type
// with a rule of its own (a tagged union, say) specialises it too:
//
//     template <> struct codec::ValueCoder<ButtonItem> {
//         template <class Source> static ButtonItem decode(const Source&, DecodeContext&);
//         static JSONValue encode(const ButtonItem&);
//     };
template <class V>
struct ValueCoder;

template <class V, class Source>
V decodeValue(const Source& source, DecodeContext& context) {
    return ValueCoder<V>::decode(source, context);
}

template <class V>
JSONValue encodeValue(const V& value) {
    return ValueCoder<V>::encode(value);
}

// ----------------------------------------------------------------------------------------
// Field descriptors

template <class T, class M>
struct RequiredField {
    std::string_view key;
    M T::*member;

    template <class Source>
    void decode(T& record, const Source* source, DecodeContext& context) const {
        if (source == nullptr) context.keyNotFound(key);
        DecodeContext::Step step(context, key);
        record.*member = ValueCoder<M>::decode(*source, context);
    }

    void encode(const T& record, JSONObject& out) const {
        out.append(std::string(key), ValueCoder<M>::encode(record.*member));
    }
};

template <class T, class M, class Holder = std::optional<M>>
struct OptionalField {
    std::string_view key;
    Holder T::*member;

    template <class Source>
    void decode(T& record, const Source* source, DecodeContext& context) const {
        if (source == nullptr || source->isNull()) return;
        DecodeContext::Step step(context, key);
        record.*member = ValueCoder<M>::decode(*source, context);
    }

    void encode(const T& record, JSONObject& out) const {
        if (const auto& value = record.*member) out.append(std::string(key), ValueCoder<M>::encode(*value));
    }
};

template <class T, class M, class Default>
struct DefaultedField {
    std::string_view key;
    M T::*member;
    Default makeDefault;  // a value convertible to M, or a function returning one

    template <class Source>
    void decode(T& record, const Source* source, DecodeContext& context) const {
        if (source == nullptr || source->isNull()) {
            if constexpr (std::is_invocable_v<const Default&>) {
                record.*member = makeDefault();
            } else {
                record.*member = M(makeDefault);
            }
            return;
        }
        DecodeContext::Step step(context, key);
        record.*member = ValueCoder<M>::decode(*source, context);
    }

    void encode(const T& record, JSONObject& out) const {
        out.append(std::string(key), ValueCoder<M>::encode(record.*member));
    }
};

// Decode: a function (T& record, const Source* valueOrNull, DecodeContext&), called with the
// key's value (nullptr when the key is missing) and the key already on the coding path.
// Encode: a function (const T& record, JSONObject& out) that appends what it wants.
template <class T, class Decode, class Encode>
struct CustomField {
    std::string_view key;
    Decode decodeFunction;
    Encode encodeFunction;

    template <class Source>
    void decode(T& record, const Source* source, DecodeContext& context) const {
        DecodeContext::Step step(context, key);
        decodeFunction(record, source, context);
    }

    void encode(const T& record, JSONObject& out) const { encodeFunction(record, out); }
};

template <class T, class M>
constexpr RequiredField<T, M> required(std::string_view key, M T::*member) {
    return {key, member};
}

template <class T, class M>
constexpr OptionalField<T, M> optional(std::string_view key, std::optional<M> T::*member) {
    return {key, member};
}

template <class T, class M, class Default>
constexpr DefaultedField<T, M, Default> defaulted(std::string_view key, M T::*member, Default makeDefault) {
    return {key, member, makeDefault};
}

template <class T, class Decode, class Encode>
constexpr CustomField<T, Decode, Encode> custom(std::string_view key, Decode decode, Encode encode) {
    return {key, decode, encode};
}

// The descriptors of one record, in declaration order. A plain aggregate rather than a
// std::tuple: records declare dozens of keys, and the constraints on std::tuple's constructors
// cost seconds in every file that sees a record declaration.
template <std::size_t I, class Field>
struct FieldSlot {
    Field field;
};

template <class Indices, class... Fields>
struct FieldListBase;

template <std::size_t... I, class... Fields>
struct FieldListBase<std::index_sequence<I...>, Fields...> : FieldSlot<I, Fields>... {
    // Calls visit(field, std::integral_constant<std::size_t, position>) for each field in order.
    template <class Visit>
    constexpr void forEach(Visit&& visit) const {
        (visit(static_cast<const FieldSlot<I, Fields>&>(*this).field, std::integral_constant<std::size_t, I>{}), ...);
    }

    // Calls function(fields...) with every field and returns its result.
    template <class Function>
    constexpr decltype(auto) apply(Function&& function) const {
        return function(static_cast<const FieldSlot<I, Fields>&>(*this).field...);
    }
};

template <class... Fields>
struct FieldList : FieldListBase<std::index_sequence_for<Fields...>, Fields...> {
    static constexpr std::size_t size = sizeof...(Fields);
};

// The field at position I of a field list.
template <std::size_t I, class Field>
constexpr const Field& fieldAt(const FieldSlot<I, Field>& slot) {
    return slot.field;
}

template <class... Fields>
constexpr FieldList<Fields...> fields(Fields... descriptors) {
    return FieldList<Fields...>{{{descriptors}...}};
}

template <class T>
concept CodedRecord = requires {
    Record<T>::fields;
};

// ----------------------------------------------------------------------------------------
// Record coding

namespace detail {

// The record's keys sorted for lookup, with their field positions.
template <class T>
struct KeyIndex {
    static constexpr std::size_t count = std::remove_cvref_t<decltype(Record<T>::fields)>::size;
    std::array<std::pair<std::string_view, std::size_t>, count> sorted{};

    constexpr KeyIndex() {
        Record<T>::fields.forEach([&](const auto& field, auto index) { sorted[index] = {field.key, index}; });
        std::sort(sorted.begin(), sorted.end());
    }

    constexpr std::optional<std::size_t> find(std::string_view key) const {
        auto it = std::lower_bound(sorted.begin(), sorted.end(), key,
                                   [](const auto& entry, std::string_view wanted) { return entry.first < wanted; });
        if (it == sorted.end() || it->first != key) return std::nullopt;
        return it->second;
    }
};

template <class T>
inline constexpr KeyIndex<T> keyIndex{};

// Field positions in the order of the record's `encodeOrder`; fails to compile unless that
// lists every key exactly once.
template <class T>
consteval auto encodePermutation() {
    constexpr std::size_t count = KeyIndex<T>::count;
    static_assert(Record<T>::encodeOrder.size() == count, "encodeOrder must list every key of the record");
    std::array<std::size_t, count> permutation{};
    std::array<bool, count> used{};
    for (std::size_t i = 0; i < count; ++i) {
        auto position = keyIndex<T>.find(Record<T>::encodeOrder[i]);
        if (!position || used[*position]) throw "encodeOrder names an unknown or repeated key";
        used[*position] = true;
        permutation[i] = *position;
    }
    return permutation;
}

template <class T, std::size_t... I>
void encodeInOrder(const T& record, JSONObject& out, std::index_sequence<I...>) {
    static constexpr auto permutation = encodePermutation<T>();
    (fieldAt<permutation[I]>(Record<T>::fields).encode(record, out), ...);
}

// Decodes a record from a mapping: finds each key's value in one pass over the mapping, then
// reads the keys in declaration order.
template <class T, class Source>
T decodeFields(const Source& source, DecodeContext& context) {
    source.requireMapping(context);
    constexpr const auto& index = keyIndex<T>;
    std::array<std::optional<Source>, KeyIndex<T>::count> slots;
    source.forEachMember([&](std::string_view key, const Source& value) {
        if (auto position = index.find(key)) slots[*position].emplace(value);
    });
    T record{};
    Record<T>::fields.forEach([&](const auto& field, auto position) {
        const auto& slot = slots[position];
        field.decode(record, slot ? &*slot : nullptr, context);
    });
    return record;
}

// Appends the record's keys, in writing order, to `out`.
template <class T>
void encodeFields(const T& record, JSONObject& out) {
    if constexpr (requires { Record<T>::encodeOrder; }) {
        encodeInOrder(record, out, std::make_index_sequence<KeyIndex<T>::count>{});
    } else if constexpr (requires { Record<T>::encodeFields; }) {
        Record<T>::encodeFields.forEach([&](const auto& field, auto) { field.encode(record, out); });
    } else {
        Record<T>::fields.forEach([&](const auto& field, auto) { field.encode(record, out); });
    }
}

}  // namespace detail

// The coding of one record type. A large record is compiled once: its header declares
//
//     extern template struct codec::RecordCoding<Config>;
//
// and its source file, which includes Coding.h, defines it:
//
//     template struct codec::RecordCoding<Config>;
//
// so that every other file calls that one copy instead of compiling the record's coding
// (and that of every record inside it) again. The sources are parameters only so that this
// header can name them without their definitions.
template <class T, class YAMLInput = YAMLSource, class JSONInput = JSONSource>
struct RecordCoding {
    static T decode(const YAMLInput& source, DecodeContext& context);
    static T decode(const JSONInput& source, DecodeContext& context);
    static void encodeInto(const T& record, JSONObject& out);
};

template <class T, class YAMLInput, class JSONInput>
T RecordCoding<T, YAMLInput, JSONInput>::decode(const YAMLInput& source, DecodeContext& context) {
    return detail::decodeFields<T>(source, context);
}

template <class T, class YAMLInput, class JSONInput>
T RecordCoding<T, YAMLInput, JSONInput>::decode(const JSONInput& source, DecodeContext& context) {
    return detail::decodeFields<T>(source, context);
}

template <class T, class YAMLInput, class JSONInput>
void RecordCoding<T, YAMLInput, JSONInput>::encodeInto(const T& record, JSONObject& out) {
    detail::encodeFields(record, out);
}

template <CodedRecord T, class Source>
T decodeRecord(const Source& source, DecodeContext& context) {
    return RecordCoding<T>::decode(source, context);
}

template <CodedRecord T>
void encodeRecordInto(const T& record, JSONObject& out) {
    RecordCoding<T>::encodeInto(record, out);
}

template <CodedRecord T>
JSONValue encodeRecord(const T& record) {
    JSONObject out;
    out.members().reserve(detail::KeyIndex<T>::count);
    encodeRecordInto(record, out);
    return JSONValue(std::move(out));
}

template <CodedRecord T>
struct ValueCoder<T> {
    template <class Source>
    static T decode(const Source& source, DecodeContext& context) {
        return decodeRecord<T>(source, context);
    }
    static JSONValue encode(const T& record) { return encodeRecord(record); }
};

// ----------------------------------------------------------------------------------------
// Texts, flags and numbers

template <>
struct ValueCoder<std::string> {
    template <class Source>
    static std::string decode(const Source& source, DecodeContext& context) {
        return source.readString(context);
    }
    static JSONValue encode(const std::string& value) { return JSONValue(value); }
};

template <>
struct ValueCoder<bool> {
    template <class Source>
    static bool decode(const Source& source, DecodeContext& context) {
        return source.readBool(context);
    }
    static JSONValue encode(bool value) { return JSONValue(value); }
};

template <>
struct ValueCoder<std::int64_t> {
    template <class Source>
    static std::int64_t decode(const Source& source, DecodeContext& context) {
        return source.readInt(context);
    }
    static JSONValue encode(std::int64_t value) { return JSONValue(static_cast<long long>(value)); }
};

template <>
struct ValueCoder<int> {
    template <class Source>
    static int decode(const Source& source, DecodeContext& context) {
        std::int64_t value = source.readInt(context);
        if (value < INT32_MIN || value > INT32_MAX) {
            context.dataCorrupted("Number " + std::to_string(value) + " does not fit in a 32-bit integer.");
        }
        return static_cast<int>(value);
    }
    static JSONValue encode(int value) { return JSONValue(value); }
};

template <>
struct ValueCoder<std::uint64_t> {
    template <class Source>
    static std::uint64_t decode(const Source& source, DecodeContext& context) {
        return source.readUInt64(context);
    }
    static JSONValue encode(std::uint64_t value) { return JSONValue(static_cast<unsigned long long>(value)); }
};

template <>
struct ValueCoder<double> {
    template <class Source>
    static double decode(const Source& source, DecodeContext& context) {
        return source.readDouble(context);
    }
    static JSONValue encode(double value) { return JSONValue(value); }
};

// ----------------------------------------------------------------------------------------
// Lists and maps

template <class V>
struct ValueCoder<std::vector<V>> {
    template <class Source>
    static std::vector<V> decode(const Source& source, DecodeContext& context) {
        source.requireSequence(context);
        std::size_t count = source.count();
        std::vector<V> values;
        values.reserve(count);
        for (std::size_t index = 0; index < count; ++index) {
            DecodeContext::Step step(context, index);
            values.push_back(ValueCoder<V>::decode(source.element(index), context));
        }
        return values;
    }

    static JSONValue encode(const std::vector<V>& values) {
        JSONArray out;
        out.reserve(values.size());
        for (const V& value : values) out.push_back(ValueCoder<V>::encode(value));
        return JSONValue(std::move(out));
    }
};

// A map from text to values; members are written in ascending key order.
template <class V>
struct ValueCoder<std::map<std::string, V>> {
    template <class Source>
    static std::map<std::string, V> decode(const Source& source, DecodeContext& context) {
        source.requireMapping(context);
        std::map<std::string, V> values;
        source.forEachMember([&](std::string_view key, const Source& value) {
            DecodeContext::Step step(context, key);
            values.insert_or_assign(std::string(key), ValueCoder<V>::decode(value, context));
        });
        return values;
    }

    static JSONValue encode(const std::map<std::string, V>& values) {
        JSONObject out;
        out.members().reserve(values.size());
        for (const auto& [key, value] : values) out.append(key, ValueCoder<V>::encode(value));
        return JSONValue(std::move(out));
    }
};

}  // namespace corvane::codec
