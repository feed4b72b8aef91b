#pragma once

#include <QtCore/QByteArray>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace corvane {

// A request body written as compact JSON, failing where the platform's JSON writer fails: on
// a number that is not finite and on a text that is not UTF-8. A text that carries bytes in
// base64, such as a screenshot of hundreds of kilobytes, is never built as a string: its bytes
// are encoded straight into the written body.
class JSONRequestBody {
public:
    JSONRequestBody() = default;
    explicit JSONRequestBody(nlohmann::ordered_json value) : value_(std::move(value)) {}

    // Stands for the text `prefix` followed by the base64 of `bytes`: the returned value goes
    // where that text belongs in the body's value.
    nlohmann::ordered_json base64Text(std::vector<std::uint8_t> bytes, std::string prefix = {});

    void setValue(nlohmann::ordered_json value) { value_ = std::move(value); }

    // The bytes, or the writer's error message.
    std::expected<QByteArray, std::string> write() const;

private:
    struct Base64Text {
        std::vector<std::uint8_t> bytes;
        std::string prefix;
    };

    // Writes `value` as the JSON writer writes it compactly, with the base64 texts in place of
    // the values that stand for them. Throws the writer's exceptions.
    void writeValue(const nlohmann::ordered_json& value, QByteArray& out) const;
    // The text a value stands for, if it is one made by `base64Text`.
    const Base64Text* base64TextOf(const nlohmann::ordered_json& value) const;

    nlohmann::ordered_json value_;
    std::vector<Base64Text> texts_;
};

}  // namespace corvane
