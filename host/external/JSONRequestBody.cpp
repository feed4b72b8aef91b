/*
 * Writes a JSON value as compact bytes, encoding large binary blocks directly into the output.
 * `base64Text` stores the bytes in `texts_` and returns an empty binary value whose subtype is the
 * entry's index; `writeValue` later walks the tree and writes the encoded text wherever
 * `base64TextOf` recognises such a marker. An index has meaning only within the object that issued
 * it.
 */
#include "host/external/JSONRequestBody.h"

#include "core/model/Base64.h"

#include <cmath>

namespace corvane {

namespace {

using Json = nlohmann::ordered_json;

// Checked up front because the library writes NaN and infinity as `null` instead of failing.
bool holdsOnlyFiniteNumbers(const Json& value) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const auto& element : value) {
            if (!holdsOnlyFiniteNumbers(element)) return false;
        }
    }
    return true;
}

void append(QByteArray& out, std::string_view written) {
    out.append(written.data(), static_cast<qsizetype>(written.size()));
}

// Room for what is written around the base64 texts.
constexpr std::size_t structureAllowance = 1024;

}  // namespace

// Entries are only appended, so earlier markers stay valid: the first call yields index 0, the
// second index 1.
nlohmann::ordered_json JSONRequestBody::base64Text(std::vector<std::uint8_t> bytes, std::string prefix) {
    texts_.push_back({std::move(bytes), std::move(prefix)});
    // A binary value cannot come from any text of the body, so it marks the place unmistakably.
    return Json::binary({}, texts_.size() - 1);
}

std::expected<QByteArray, std::string> JSONRequestBody::write() const {
    if (!holdsOnlyFiniteNumbers(value_)) return std::unexpected("Invalid number value (not finite) in JSON write");
    // Only a reservation to avoid regrowing: 3 bytes without a prefix need 4 characters and 2
    // quotes, so 1030 bytes in all. A body with more surrounding text still grows as needed.
    std::size_t size = structureAllowance;
    for (const Base64Text& text : texts_) size += text.prefix.size() + Base64::encodedLength(text.bytes.size()) + 2;
    QByteArray out;
    out.reserve(static_cast<qsizetype>(size));
    // `dump` throws on text that is not UTF-8; the partly written output is then dropped.
    try {
        writeValue(value_, out);
    } catch (const nlohmann::json::exception& error) {
        return std::unexpected(error.what());
    }
    return out;
}

void JSONRequestBody::writeValue(const nlohmann::ordered_json& value, QByteArray& out) const {
    if (value.is_object()) {
        out.append('{');
        for (auto member = value.begin(); member != value.end(); ++member) {
            if (member != value.begin()) out.append(',');
            // Keys go through the library too, so that they are quoted and escaped.
            append(out, Json(member.key()).dump());
            out.append(':');
            writeValue(member.value(), out);
        }
        out.append('}');
    } else if (value.is_array()) {
        out.append('[');
        for (auto element = value.begin(); element != value.end(); ++element) {
            if (element != value.begin()) out.append(',');
            writeValue(*element, out);
        }
        out.append(']');
    } else if (const Base64Text* text = base64TextOf(value)) {
        // Dumping the prefix escapes it and adds both quotes; cutting the last one leaves the
        // string open. The base64 alphabet needs no escaping, so it can follow directly before the
        // closing quote.
        const std::string quotedPrefix = Json(text->prefix).dump();
        append(out, std::string_view(quotedPrefix).substr(0, quotedPrefix.size() - 1));
        // An offset, not a pointer: `resize` may move the buffer, so `data()` is taken only
        // afterwards.
        const qsizetype at = out.size();
        out.resize(at + static_cast<qsizetype>(Base64::encodedLength(text->bytes.size())));
        Base64::encodeTo(text->bytes, out.data() + at);
        out.append('"');
    } else {
        append(out, value.dump());
    }
}

const JSONRequestBody::Base64Text* JSONRequestBody::base64TextOf(const nlohmann::ordered_json& value) const {
    if (!value.is_binary()) return nullptr;
    const auto& binary = value.get_binary();
    // A binary value that fails these tests is not a marker, and `writeValue` leaves it to the
    // library's own `dump`.
    if (!binary.empty() || !binary.has_subtype() || binary.subtype() >= texts_.size()) return nullptr;
    return &texts_[binary.subtype()];
}

}  // namespace corvane
