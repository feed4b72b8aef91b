/*
 * Reads single YAML nodes as the type a record field asks for. Each scalar read passes through
 * requireScalar, which rules out collections and null, and then parses the text by the rules of
 * the wanted type. A wrong form is reported as a type mismatch and an integer outside the target's
 * range as corrupted data. The code after a report relies on the call not returning.
 */
#include "core/codec/YAMLSource.h"

#include "core/codec/ScalarText.h"
#include "core/yaml/ScalarWords.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace corvane::codec {

std::string_view YAMLSource::kindDescription() const {
    if (node_->isMapping()) return "a mapping";
    if (node_->isSequence()) return "a sequence";
    if (node_->isScalar() && node_->isNullScalar()) return "null";
    return "a scalar";
}

void YAMLSource::requireMapping(DecodeContext& context) const {
    // Null is tested first because it is a scalar too, and would otherwise be reported as a type
    // mismatch instead of an absent value.
    if (isNull()) context.valueNotFound(ExpectedType::Mapping);
    if (!node_->isMapping()) context.typeMismatch(ExpectedType::Mapping, kindDescription());
}

void YAMLSource::requireSequence(DecodeContext& context) const {
    if (isNull()) context.valueNotFound(ExpectedType::Sequence);
    if (!node_->isSequence()) context.typeMismatch(ExpectedType::Sequence, kindDescription());
}

std::string_view YAMLSource::requireScalar(ExpectedType expected, DecodeContext& context) const {
    if (!node_->isScalar()) context.typeMismatch(expected, kindDescription());
    if (node_->isNullScalar()) context.valueNotFound(expected);
    return node_->scalar();
}

// Plain numbers and flags come back as written, so 0x10 gives "0x10"; null is refused, not
// returned as text.
std::string YAMLSource::readString(DecodeContext& context) const {
    return std::string(requireScalar(ExpectedType::String, context));
}

bool YAMLSource::readBool(DecodeContext& context) const {
    std::string_view text = requireScalar(ExpectedType::Bool, context);
    if (auto flag = yaml::ScalarWords::deckBool(text)) return *flag;
    context.typeMismatch(ExpectedType::Bool, "the text \"" + std::string(text) + "\"");
}

std::int64_t YAMLSource::readInt(DecodeContext& context) const {
    std::string_view text = requireScalar(ExpectedType::Int, context);
    auto number = scalar_text::parseInteger(text);
    // Has to come before the range test, which dereferences number. "1.0" stops here, while
    // 9223372036854775808 is a valid integer and fails only the next test.
    if (!number) context.typeMismatch(ExpectedType::Int, "the text \"" + std::string(text) + "\"");
    if (!number->fitsInt64()) {
        context.dataCorrupted("Number " + std::string(text) + " does not fit in a 64-bit integer.");
    }
    return number->asInt64();
}

std::uint64_t YAMLSource::readUInt64(DecodeContext& context) const {
    std::string_view text = requireScalar(ExpectedType::UInt64, context);
    auto number = scalar_text::parseInteger(text);
    if (!number) context.typeMismatch(ExpectedType::UInt64, "the text \"" + std::string(text) + "\"");
    // "-1" is refused here as out of range, but "-0" passes and gives 0.
    if (!number->fitsUInt64()) {
        context.dataCorrupted("Number " + std::string(text) + " does not fit in an unsigned 64-bit integer.");
    }
    return number->magnitude;
}

double YAMLSource::readDouble(DecodeContext& context) const {
    std::string_view text = requireScalar(ExpectedType::Double, context);
    if (yaml::ScalarWords::isNonFiniteFloat(text)) {
        context.dataCorrupted("Number " + std::string(text) + " is not finite.");
    }
    if (auto number = scalar_text::parseInteger(text)) return number->asDouble();
    // Reached only by texts that are not integers, since "3" or "0x10" has already returned as 3.0
    // or 16.0.
    if (auto number = scalar_text::parseDecimalFloat(text)) {
        if (!std::isfinite(*number)) context.dataCorrupted("Number " + std::string(text) + " is not finite.");
        return *number;
    }
    context.typeMismatch(ExpectedType::Double, "the text \"" + std::string(text) + "\"");
}

}  // namespace corvane::codec
