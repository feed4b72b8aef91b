#include "host/discovery/FrontmatterParser.h"

#include "core/yaml/Parser.h"

#include <charconv>
#include <cstdint>

namespace corvane::FrontmatterParser {

namespace {

// Unicode white space and line breaks, as UTF-8 sequences.
constexpr std::string_view whiteSpace[] = {
    " ",
    "\t",
    "\n",
    "\v",
    "\f",
    "\r",
    "\xC2\x85",
    "\xC2\xA0",
    "\xE1\x9A\x80",
    "\xE2\x80\x80",
    "\xE2\x80\x81",
    "\xE2\x80\x82",
    "\xE2\x80\x83",
    "\xE2\x80\x84",
    "\xE2\x80\x85",
    "\xE2\x80\x86",
    "\xE2\x80\x87",
    "\xE2\x80\x88",
    "\xE2\x80\x89",
    "\xE2\x80\x8A",
    "\xE2\x80\xA8",
    "\xE2\x80\xA9",
    "\xE2\x80\xAF",
    "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

std::string_view trimmed(std::string_view text) {
    for (bool changed = true; changed;) {
        changed = false;
        for (std::string_view space : whiteSpace) {
            if (text.starts_with(space)) {
                text.remove_prefix(space.size());
                changed = true;
            }
            if (text.ends_with(space)) {
                text.remove_suffix(space.size());
                changed = true;
            }
        }
    }
    return text;
}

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
    const std::string_view content = trimmed(text);
    if (!content.starts_with("---")) return std::nullopt;
    const std::string_view rest = content.substr(3);
    const std::size_t close = rest.find("\n---");
    if (close == std::string_view::npos) return std::nullopt;

    auto document = yaml::parse(rest.substr(0, close));
    if (!document || !(*document)->hasDocument()) return std::nullopt;
    const yaml::Node& root = (*document)->root().resolved();
    if (!root.isMapping()) return std::nullopt;

    std::map<std::string, std::string> values;
    for (const yaml::Pair& pair : root.pairs()) {
        const yaml::Node& key = pair.key->resolved();
        if (!key.isScalar() || isNonText(key)) return std::nullopt;
        values[std::string(key.scalar())] = describe(*pair.value);
    }
    return values;
}

}  // namespace corvane::FrontmatterParser
