/*
 * Builds edit operations and converts them to and from their coded form. Decoding reads "op"
 * first, since its value decides which other members are looked up, and then builds the result
 * through the same factories that callers use. Encoding writes the case's name and lets a visitor
 * append the members of the case that the variant holds.
 */
#include "core/editing/EditOperation.h"

#include "core/codec/Coding.h"

namespace corvane {

EditOperation EditOperation::insert(EditItem item, EditDestination destination) {
    return EditOperation(Insert{std::move(item), std::move(destination)});
}

EditOperation EditOperation::update(EditTarget target, std::map<std::string, EditFieldValue> fields) {
    return EditOperation(Update{std::move(target), std::move(fields)});
}

EditOperation EditOperation::move(EditTarget target, EditDestination destination) {
    return EditOperation(Move{std::move(target), std::move(destination)});
}

EditOperation EditOperation::delete_(EditTarget target) { return EditOperation(Delete{std::move(target)}); }

EditOperation::EditOperation(Payload payload) : value(std::move(payload)) {}
EditOperation::EditOperation(const EditOperation& other) = default;
EditOperation::EditOperation(EditOperation&& other) noexcept = default;
EditOperation& EditOperation::operator=(const EditOperation& other) = default;
EditOperation& EditOperation::operator=(EditOperation&& other) noexcept = default;
EditOperation::~EditOperation() = default;

bool EditOperation::operator==(const EditOperation&) const = default;

namespace codec {
namespace {

// Decodes a required member. A missing key is reported before the step opens, so against the
// enclosing object, while a failure inside the value is reported under the key.
template <class V, class Source>
V member(const Source& source, std::string_view key, DecodeContext& context) {
    auto value = source.member(key);
    if (!value) context.keyNotFound(key);
    DecodeContext::Step step(context, key);
    return decodeValue<V>(*value, context);
}

template <class Source>
EditOperation decodeOperation(const Source& source, DecodeContext& context) {
    source.requireMapping(context);
    auto op = source.member("op");
    if (!op) context.keyNotFound("op");
    // Declared outside the block so that the step for "op" ends before the case's members are
    // read; otherwise their errors would be placed under "op".
    EditOperation::Op kind;
    {
        DecodeContext::Step step(context, "op");
        kind = decodeValue<EditOperation::Op>(*op, context);
    }
    switch (kind) {
        case EditOperation::Op::insert: {
            // Decoded in a statement of its own because the order of evaluating call arguments is
            // unspecified. This way a fault in the item is reported before one in the destination.
            auto item = member<EditItem>(source, "item", context);
            return EditOperation::insert(std::move(item), member<EditDestination>(source, "destination", context));
        }
        case EditOperation::Op::update: {
            auto target = member<EditTarget>(source, "target", context);
            return EditOperation::update(std::move(target),
                                         member<std::map<std::string, EditFieldValue>>(source, "fields", context));
        }
        case EditOperation::Op::move: {
            auto target = member<EditTarget>(source, "target", context);
            return EditOperation::move(std::move(target), member<EditDestination>(source, "destination", context));
        }
        case EditOperation::Op::delete_: return EditOperation::delete_(member<EditTarget>(source, "target", context));
    }
    // The cases above all return, so this is reached only by a value outside the enumerators; it
    // also ends the function without a result.
    context.dataCorrupted("Unknown edit operation");
}

// Appends to an object owned by encode, so it must not outlive that call. The order of the appends
// is the order of the written keys.
struct CaseMembers {
    JSONObject& out;
    void operator()(const EditOperation::Insert& insert) const {
        out.append("item", encodeValue(insert.item));
        out.append("destination", encodeValue(insert.destination));
    }
    void operator()(const EditOperation::Update& update) const {
        out.append("target", encodeValue(update.target));
        out.append("fields", encodeValue(update.fields));
    }
    void operator()(const EditOperation::Move& move) const {
        out.append("target", encodeValue(move.target));
        out.append("destination", encodeValue(move.destination));
    }
    void operator()(const EditOperation::Delete& deletion) const { out.append("target", encodeValue(deletion.target)); }
};

}  // namespace

EditOperation ValueCoder<EditOperation>::decode(const YAMLSource& source, DecodeContext& context) {
    return decodeOperation(source, context);
}

EditOperation ValueCoder<EditOperation>::decode(const JSONSource& source, DecodeContext& context) {
    return decodeOperation(source, context);
}

JSONValue ValueCoder<EditOperation>::encode(const EditOperation& operation) {
    JSONObject out;
    // op() is the variant's index cast to Op, so both lists must keep the same order. Swapping two
    // cases in just one of them would write a name that doesn't fit the keys after it.
    out.append("op", encodeValue(operation.op()));
    std::visit(CaseMembers{out}, operation.value);
    return JSONValue(std::move(out));
}

}  // namespace codec
}  // namespace corvane
