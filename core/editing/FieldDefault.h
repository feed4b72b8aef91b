#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace corvane {

// The value in effect when a field's key is absent: a fixed value, none ("not set"), or
// inherited from an enclosing item or a deck-wide setting (the field's help names which).
class FieldDefault {
public:
    enum class Case { bool_, integer, number, text, strings, none, inherited };

    static FieldDefault bool_(bool value) { return FieldDefault(value); }
    static FieldDefault integer(std::int64_t value) { return FieldDefault(value); }
    static FieldDefault number(double value) { return FieldDefault(value); }
    static FieldDefault text(std::string value) { return FieldDefault(std::move(value)); }
    static FieldDefault strings(std::vector<std::string> values) { return FieldDefault(std::move(values)); }
    static FieldDefault none() { return FieldDefault(None{}); }
    static FieldDefault inherited() { return FieldDefault(Inherited{}); }

    Case tag() const { return static_cast<Case>(value_.index()); }

    // The payload of the matching case, or nothing.
    std::optional<bool> boolValue() const;
    std::optional<std::int64_t> integerValue() const;
    std::optional<double> numberValue() const;
    const std::string* textValue() const { return std::get_if<std::string>(&value_); }
    const std::vector<std::string>* stringsValue() const { return std::get_if<std::vector<std::string>>(&value_); }

    bool operator==(const FieldDefault&) const = default;

private:
    struct None {
        bool operator==(const None&) const = default;
    };
    struct Inherited {
        bool operator==(const Inherited&) const = default;
    };
    // Alternatives in the order of `Case`.
    using Value = std::variant<bool, std::int64_t, double, std::string, std::vector<std::string>, None, Inherited>;

    template <class T>
    explicit FieldDefault(T value) : value_(std::in_place_type<T>, std::move(value)) {}

    Value value_;
};

inline std::optional<bool> FieldDefault::boolValue() const {
    if (const bool* value = std::get_if<bool>(&value_)) return *value;
    return std::nullopt;
}

inline std::optional<std::int64_t> FieldDefault::integerValue() const {
    if (const std::int64_t* value = std::get_if<std::int64_t>(&value_)) return *value;
    return std::nullopt;
}

inline std::optional<double> FieldDefault::numberValue() const {
    if (const double* value = std::get_if<double>(&value_)) return *value;
    return std::nullopt;
}

}  // namespace corvane
