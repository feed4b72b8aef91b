/*
 * Reads typed values out of a JSON value for the decoders. The reads check in a fixed order: null
 * first, then the kind, then, for numbers, whether the value can be represented, so each fault
 * raises its own kind of error. Failures leave through the context, which throws with the current
 * path attached, so code after a failed check never runs.
 */
#include "core/codec/JSONSource.h"

#include <cmath>

namespace corvane::codec {

std::string_view JSONSource::kindDescription() const {
    switch (value_->kind()) {
        case JSONValue::Kind::String: return "a string";
        case JSONValue::Kind::Bool: return "a boolean";
        case JSONValue::Kind::Int: return "an integer";
        case JSONValue::Kind::Double: return "a floating-point number";
        case JSONValue::Kind::Object: return "an object";
        case JSONValue::Kind::Array: return "an array";
        case JSONValue::Kind::Null: return "null";
    }
    return "a value";
}

// Has to run before the kind check: null is of no expected kind either, and would otherwise be
// reported as a type mismatch instead of a missing value.
void JSONSource::requireNotNull(ExpectedType expected, DecodeContext& context) const {
    if (value_->isNull()) context.valueNotFound(expected);
}

void JSONSource::requireMapping(DecodeContext& context) const {
    requireNotNull(ExpectedType::Mapping, context);
    if (!value_->isObject()) context.typeMismatch(ExpectedType::Mapping, kindDescription());
}

void JSONSource::requireSequence(DecodeContext& context) const {
    requireNotNull(ExpectedType::Sequence, context);
    if (!value_->isArray()) context.typeMismatch(ExpectedType::Sequence, kindDescription());
}

std::string JSONSource::readString(DecodeContext& context) const {
    requireNotNull(ExpectedType::String, context);
    if (!value_->isString()) context.typeMismatch(ExpectedType::String, kindDescription());
    return value_->asString();
}

bool JSONSource::readBool(DecodeContext& context) const {
    requireNotNull(ExpectedType::Bool, context);
    if (auto flag = value_->boolValue()) return *flag;
    // Needs no return after it, because typeMismatch is declared noreturn; the other reads that
    // end in a raiser rely on the same.
    context.typeMismatch(ExpectedType::Bool, kindDescription());
}

std::int64_t JSONSource::readInt(DecodeContext& context) const {
    requireNotNull(ExpectedType::Int, context);
    if (!value_->isInt()) context.typeMismatch(ExpectedType::Int, kindDescription());
    // Empty for an integer above the signed range, such as 9223372036854775808. The kind is right
    // and only the size is wrong, hence corrupted data below and not a type mismatch.
    if (auto number = value_->intValue()) return *number;
    context.dataCorrupted("Number " + std::to_string(*value_->uintValue()) + " does not fit in a 64-bit integer.");
}

std::uint64_t JSONSource::readUInt64(DecodeContext& context) const {
    requireNotNull(ExpectedType::UInt64, context);
    if (!value_->isInt()) context.typeMismatch(ExpectedType::UInt64, kindDescription());
    // Empty for a negative number: -1 passes the integer check above but has no unsigned form, so
    // the message takes its text from the signed value.
    if (auto number = value_->uintValue()) return *number;
    context.dataCorrupted("Number " + std::to_string(*value_->intValue()) +
                          " does not fit in an unsigned 64-bit integer.");
}

double JSONSource::readDouble(DecodeContext& context) const {
    requireNotNull(ExpectedType::Double, context);
    auto number = value_->doubleValue();
    if (!number) context.typeMismatch(ExpectedType::Double, kindDescription());
    // JSON text cannot spell an infinity or a NaN, but a JSONValue built in memory can hold one,
    // so it is refused here.
    if (!std::isfinite(*number)) context.dataCorrupted("Number is not finite.");
    return *number;
}

}  // namespace corvane::codec
