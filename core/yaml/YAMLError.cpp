/*
 * Turns an error into one line of text, with the kind choosing which fields are used. Positions
 * and offsets are optional and drop out of the sentence when unset.
 */
#include "core/yaml/YAMLError.h"

namespace corvane::yaml {

namespace {

// Starts with a space so that it can follow a phrase directly, and is empty without a mark.
std::string at(const std::optional<Mark>& mark) {
    if (!mark) return {};
    return " at line " + std::to_string(mark->line) + ", column " + std::to_string(mark->column);
}

std::string duplicateKeysText(const YAMLError& error) {
    // The count is used just when no repeated key is a scalar; otherwise the texts are listed, as
    // in 'a', 'b', and repeated keys that aren't scalars go unmentioned.
    if (error.duplicateScalarKeys.empty()) {
        return "Duplicate keys found in YAML mapping (found " + std::to_string(error.duplicateCount) + " duplicates)";
    }
    std::string text = "Duplicate keys in YAML: ";
    for (std::size_t i = 0; i < error.duplicateScalarKeys.size(); ++i) {
        if (i > 0) text += ", ";
        text += "'" + error.duplicateScalarKeys[i] + "'";
    }
    return text;
}

}  // namespace

std::string YAMLError::describe() const {
    switch (kind) {
        case Kind::Reader:
            if (offset) return "YAML reading error at offset " + std::to_string(*offset) + ": " + problem;
            return "YAML reading error: " + problem;
        case Kind::Scanner: return "YAML syntax error" + at(problemMark) + ": " + problem;
        case Kind::Parser: return "YAML structure error" + at(problemMark) + ": " + problem;
        case Kind::Composer: return "YAML composition error" + at(problemMark) + ": " + problem;
        case Kind::Writer: return "YAML writer error: " + problem;
        case Kind::Emitter: return "YAML emitter error: " + problem;
        case Kind::Representer: return "YAML representer error: " + problem;
        case Kind::Decoding: return "YAML data could not be decoded using encoding: " + encoding;
        case Kind::DuplicateKeys: return duplicateKeysText(*this);
        case Kind::Unspecified: return "YAML error occurred";
        // `problem` is left out here, so a detail such as the parser's refusal of a large text has
        // to be read from the field.
        case Kind::Memory: return "YAML memory error occurred";
    }
    return "YAML error occurred";
}

}  // namespace corvane::yaml
