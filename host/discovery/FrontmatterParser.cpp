/*
 * Turns the YAML block at the head of a Markdown text into a flat map of text keys and text
 * values. `parse` cuts the block out between its dashes, has it parsed and checks that the root is
 * a mapping; `describe` then writes each value, nested ones included, as a single string. The
 * yaml11 helpers decide what a plain scalar means. Both the key check and `describe` rely on them,
 * so a change there alters which keys are refused as well as how values are written.
 */
#include "host/discovery/FrontmatterParser.h"

#include "core/yaml/Parser.h"
#include "host/discovery/ProviderText.h"

#include <charconv>
#include <cstdint>

namespace corvane::FrontmatterParser {

namespace {

bool isPlain(const yaml::Node& node) { return node.scalarStyle() == yaml::ScalarStyle::Plain && node.tag().empty(); }

std::optional<bool> yaml11Flag(std::string_view text) {
    for (std::string_view word : {"true", "True", "TRUE", "yes", "Yes", "YES", "on", "On", "ON"}) {
        if (text == word) return true;
    }
    for (std::string_view word : {"false", "False", "FALSE", "no", "No", "NO", "off", "Off", "OFF"}) {
        if (text == word) return false;
    }
    return std::nullopt;
}

// Returns the number in plain decimal form, so "+007" gives "7" and "-0" gives "0".
// std::from_chars accepts a leading minus but no plus, hence the skipped first character. Digits
// that do not fit in 64 bits still count as an integer and come back as written.
std::optional<std::string> yaml11Integer(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::int64_t value = 0;
    const char* first = text.data() + (text.front() == '+' ? 1 : 0);
    if (std::from_chars(first, text.data() + text.size(), value).ec != std::errc{}) return std::string(text);
    return std::to_string(value);
}

// A plain scalar that YAML 1.1 reads as something other than text.
bool isNonText(const yaml::Node& node) {
    return isPlain(node) && (node.isNullScalar() || yaml11Flag(node.scalar()) || yaml11Integer(node.scalar()));
}

// Recurses into lists and mappings in flow style: a list of 1 and a plain yes becomes "[1, true]".
// A quoted or tagged scalar keeps its own text.
std::string describe(const yaml::Node& value) {
    const yaml::Node& node = value.resolved();
    if (node.isScalar()) {
        if (!isPlain(node)) return std::string(node.scalar());
        if (node.isNullScalar()) return "null";
        if (auto flag = yaml11Flag(node.scalar())) return *flag ? "true" : "false";
        if (auto integer = yaml11Integer(node.scalar())) return *integer;
        return std::string(node.scalar());
    }
    std::string text;
    if (node.isSequence()) {
        text = "[";
        for (const yaml::Node* item : node.items()) {
            if (text.size() > 1) text += ", ";
            text += describe(*item);
        }
        return text + "]";
    }
    text = "{";
    for (const yaml::Pair& pair : node.pairs()) {
        if (text.size() > 1) text += ", ";
        text += describe(*pair.key) + ": " + describe(*pair.value);
    }
    return text + "}";
}

}  // namespace

std::optional<std::map<std::string, std::string>> parse(std::string_view text) {
    const std::string_view content = ProviderText::trimmed(text);
    if (!content.starts_with("---")) return std::nullopt;
    const std::string_view rest = content.substr(3);
    // The search starts behind the opening dashes, so they cannot match as the closing ones.
    const std::size_t close = rest.find("\n---");
    if (close == std::string_view::npos) return std::nullopt;

    auto document = yaml::parse(rest.substr(0, close));
    if (!document || !(*document)->hasDocument()) return std::nullopt;
    const yaml::Node& root = (*document)->root().resolved();
    if (!root.isMapping()) return std::nullopt;

    std::map<std::string, std::string> values;
    for (const yaml::Pair& pair : root.pairs()) {
        const yaml::Node& key = pair.key->resolved();
        // One unsuitable key rejects the whole block: a plain `on:` is a flag and fails, while a
        // quoted "on" is accepted.
        if (!key.isScalar() || isNonText(key)) return std::nullopt;
        values[std::string(key.scalar())] = describe(*pair.value);
    }
    return values;
}

}  // namespace corvane::FrontmatterParser
