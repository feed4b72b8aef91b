/*
 * Decodes issue JSON in two steps, so that one set of camelCase field names serves both key
 * spellings. The text is first parsed into a generic value, whose keys are then rewritten at every
 * depth, and only that copy goes to the typed decoder. A parse error returns before any rewriting.
 */
#include "host/discovery/BeadsIssue.h"

#include "host/discovery/ProviderJSON.h"

namespace corvane {

namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The same value with every object key, at every depth, in camelCase.
JSONValue withCamelCaseKeys(const JSONValue& value) {
    if (const JSONObject* object = value.objectValue()) {
        JSONObject converted;
        for (const auto& [key, member] : *object) converted.set(camelCaseKey(key), withCamelCaseKeys(member));
        return converted;
    }
    if (const JSONArray* array = value.arrayValue()) {
        JSONArray converted;
        converted.reserve(array->size());
        for (const JSONValue& element : *array) converted.push_back(withCamelCaseKeys(element));
        return converted;
    }
    return value;
}

}  // namespace

std::string camelCaseKey(std::string_view key) {
    const std::size_t first = key.find_first_not_of('_');
    if (first == std::string_view::npos) return std::string(key);
    const std::size_t last = key.find_last_not_of('_');
    const std::string_view words = key.substr(first, last - first + 1);
    // Returning early protects a key already in camelCase: the loop below would lower "issueType"
    // to "issuetype".
    if (words.find('_') == std::string_view::npos) return std::string(key);

    std::string converted(key.substr(0, first));
    bool firstWord = true;
    std::size_t start = 0;
    // With "_a__b_", words is "a__b": the empty word between the two underscores adds nothing and
    // the result is "_aB_".
    while (start <= words.size()) {
        std::size_t end = words.find('_', start);
        if (end == std::string_view::npos) end = words.size();
        const std::string_view word = words.substr(start, end - start);
        for (std::size_t index = 0; index < word.size(); ++index) {
            converted += !firstWord && index == 0 ? asciiUpper(word[index]) : asciiLower(word[index]);
        }
        if (!word.empty()) firstWord = false;
        start = end + 1;
    }
    return converted + std::string(key.substr(last + 1));
}

template <class Document>
std::expected<Document, codec::DecodingError> BeadsIssue::decode(std::string_view json) {
    auto value = ProviderJSON::decode<JSONValue>(json);
    if (!value) return std::unexpected(std::move(value.error()));
    return codec::decodeJSON<Document>(withCamelCaseKeys(*value));
}

// The template's body is visible only in this file, so a further Document type needs an
// instantiation here to link.
template std::expected<BeadsIssue, codec::DecodingError> BeadsIssue::decode(std::string_view);
template std::expected<std::vector<BeadsIssue>, codec::DecodingError> BeadsIssue::decode(std::string_view);

}  // namespace corvane
