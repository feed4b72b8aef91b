#include "core/codec/JSONText.h"

#include "core/yaml/UTF8.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane {
namespace {

// ---- Reading ---------------------------------------------------------------------------

// The offset of the bracket that opens nesting level `depth + 1`. Only called after the
// reader refused that bracket, so the text before it is known to be well formed.
std::size_t offsetOfOpeningBeyond(std::string_view text, std::size_t depth) {
    std::size_t level = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++level > depth) return i;
        } else if (c == ']' || c == '}') {
            --level;
        }
    }
    return text.size();
}

// Builds a JSONValue from nlohmann's SAX events without an intermediate DOM.
//
// Finished values wait on one stack; a container, when it closes, takes its elements off
// the top of that stack in one go, so every array and object is allocated at its final
// size. Nesting is counted as containers open, so a deep text is refused before anything
// grows with its depth.
class TreeBuilder {
public:
    using Json = nlohmann::json;

    TreeBuilder(std::string_view text, std::size_t maxDepth) : text_(text), maxDepth_(maxDepth) {
        // Enough for a typical frame without regrowing.
        values_.reserve(32);
        keys_.reserve(16);
        open_.reserve(8);
    }

    bool null() { return push(JSONValue()); }
    bool boolean(bool flag) { return push(JSONValue(flag)); }
    bool number_integer(Json::number_integer_t number) { return push(JSONValue(static_cast<long long>(number))); }
    bool number_unsigned(Json::number_unsigned_t number) {
        return push(JSONValue(static_cast<unsigned long long>(number)));
    }
    bool number_float(Json::number_float_t number, const Json::string_t&) { return push(JSONValue(number)); }
    // Copied rather than moved: the reader keeps reusing its buffer, and the copy is
    // allocated at the text's exact size.
    bool string(Json::string_t& text) { return push(JSONValue(std::string(text))); }
    bool binary(Json::binary_t&) {  // not produced when reading JSON text
        error_ = JSONParseError{"binary values are not JSON", 0};
        return false;
    }

    bool start_object(std::size_t) { return open(true); }
    bool key(Json::string_t& key) {
        keys_.emplace_back(key);
        return true;
    }
    bool end_object();
    bool start_array(std::size_t) { return open(false); }
    bool end_array();

    // `position` counts the bytes read, the offending one (or the end of input) included.
    bool parse_error(std::size_t position, const std::string&, const Json::exception& error) {
        std::size_t offset = position > 0 ? position - 1 : 0;
        error_ = JSONParseError{readerMessage(error.what()), std::min(offset, text_.size())};
        return false;
    }

    JSONValue takeResult() { return std::move(values_.back()); }
    JSONParseError takeError() { return std::move(error_); }

private:
    struct Container {
        std::size_t firstValue;
        std::size_t firstKey;
    };

    // Objects up to this size look for a repeated key member by member.
    static constexpr std::size_t kLinearKeySearchLimit = 16;

    bool push(JSONValue value) {
        values_.push_back(std::move(value));
        return true;
    }

    bool open(bool isObject) {
        if (open_.size() >= maxDepth_) {
            error_ = JSONParseError{"nesting deeper than " + std::to_string(maxDepth_) + " levels",
                                    offsetOfOpeningBeyond(text_, maxDepth_)};
            return false;
        }
        open_.push_back({values_.size(), isObject ? keys_.size() : 0});
        return true;
    }

    static void addMembersLinear(JSONObject& object, std::string* keys, JSONValue* values, std::size_t count);
    static void addMembersHashed(JSONObject& object, std::string* keys, JSONValue* values, std::size_t count);

    // nlohmann prefixes its messages with "[json.exception.<name>.<id>] ".
    static std::string readerMessage(std::string_view what) {
        if (!what.empty() && what.front() == '[') {
            if (auto close = what.find("] "); close != std::string_view::npos) what.remove_prefix(close + 2);
        }
        return std::string(what);
    }

    std::string_view text_;
    std::size_t maxDepth_;
    std::vector<JSONValue> values_;
    std::vector<std::string> keys_;
    std::vector<Container> open_;
    JSONParseError error_;
};

bool TreeBuilder::end_array() {
    Container container = open_.back();
    open_.pop_back();
    auto first = values_.begin() + static_cast<std::ptrdiff_t>(container.firstValue);
    JSONArray array(std::make_move_iterator(first), std::make_move_iterator(values_.end()));
    values_.erase(first, values_.end());
    return push(JSONValue(std::move(array)));
}

bool TreeBuilder::end_object() {
    Container container = open_.back();
    open_.pop_back();
    std::size_t count = values_.size() - container.firstValue;
    std::string* keys = keys_.data() + container.firstKey;
    JSONValue* values = values_.data() + container.firstValue;

    JSONObject object;
    object.members().reserve(count);
    if (count <= kLinearKeySearchLimit) addMembersLinear(object, keys, values, count);
    else addMembersHashed(object, keys, values, count);

    keys_.resize(container.firstKey);
    values_.resize(container.firstValue);
    return push(JSONValue(std::move(object)));
}

// A repeated key keeps the position of its first member and the value of its last.
void TreeBuilder::addMembersLinear(JSONObject& object, std::string* keys, JSONValue* values, std::size_t count) {
    auto& members = object.members();
    for (std::size_t i = 0; i < count; ++i) {
        JSONValue* existing = nullptr;
        for (auto& member : members) {
            if (member.first == keys[i]) {
                existing = &member.second;
                break;
            }
        }
        if (existing != nullptr) *existing = std::move(values[i]);
        else members.emplace_back(std::move(keys[i]), std::move(values[i]));
    }
}

void TreeBuilder::addMembersHashed(JSONObject& object, std::string* keys, JSONValue* values, std::size_t count) {
    auto& members = object.members();
    // The views point into the members' keys; `members` was reserved for `count`, so it
    // never reallocates here and the views stay valid.
    std::unordered_map<std::string_view, std::size_t> positions;
    positions.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (auto found = positions.find(keys[i]); found != positions.end()) {
            members[found->second].second = std::move(values[i]);
            continue;
        }
        members.emplace_back(std::move(keys[i]), std::move(values[i]));
        positions.emplace(members.back().first, members.size() - 1);
    }
}

// ---- Writing ---------------------------------------------------------------------------

void appendEscaped(unsigned char c, std::string& out) {
    switch (c) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case '\b': out += "\\b"; return;
        case '\f': out += "\\f"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            char escape[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            out.append(escape, sizeof escape);
        }
    }
}

// Writes a quoted string: the required escapes, UTF-8 kept as it is, each maximal
// ill-formed byte sequence replaced by U+FFFD so the output is always valid JSON.
void appendString(std::string_view text, std::string& out) {
    out.push_back('"');
    std::size_t runStart = 0;
    std::size_t i = 0;
    auto flushRun = [&] { out.append(text.data() + runStart, i - runStart); };
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            int length = UTF8::sequenceLength(text, i);
            if (length > 0) {
                i += static_cast<std::size_t>(length);
                continue;
            }
            flushRun();
            out += UTF8::replacementCharacter;
            i += static_cast<std::size_t>(-length);
        } else {
            flushRun();
            appendEscaped(c, out);
            ++i;
        }
        runStart = i;
    }
    flushRun();
    out.push_back('"');
}

template <class Integer>
void appendInteger(Integer number, std::string& out) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, result.ptr);
}

void appendDouble(double number, std::string& out) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    std::string_view written(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out += written;
    if (written.find_first_of(".e") == std::string_view::npos) out += ".0";
}

JSONWriteError nonFinite(double number) {
    char buffer[8];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    return {"Number " + std::string(buffer, result.ptr) + " is not finite."};
}

}  // namespace

std::expected<JSONValue, JSONParseError> parseJSON(std::string_view text, const JSONParseLimits& limits) {
    try {
        TreeBuilder builder(text, limits.maxDepth);
        bool ok = nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &builder);
        if (!ok) return std::unexpected(builder.takeError());
        return builder.takeResult();
    } catch (const std::bad_alloc&) {
        return std::unexpected(JSONParseError{"the text needs more memory than is available to read it", 0});
    }
}

void appendJSONString(std::string_view text, std::string& out) { appendString(text, out); }

std::expected<void, JSONWriteError> appendJSONText(const JSONValue& value, std::string& out) {
    switch (value.kind()) {
        case JSONValue::Kind::Null: out += "null"; return {};
        case JSONValue::Kind::String: appendString(value.asString(), out); return {};
        case JSONValue::Kind::Bool: out += *value.boolValue() ? "true" : "false"; return {};
        case JSONValue::Kind::Int:
            if (auto number = value.intValue()) appendInteger(*number, out);
            else appendInteger(*value.uintValue(), out);
            return {};
        case JSONValue::Kind::Double: {
            const double number = *value.doubleValue();
            if (!std::isfinite(number)) return std::unexpected(nonFinite(number));
            appendDouble(number, out);
            return {};
        }
        case JSONValue::Kind::Object: {
            out.push_back('{');
            bool first = true;
            for (const auto& [key, member] : value.asObject()) {
                if (!first) out.push_back(',');
                first = false;
                appendString(key, out);
                out.push_back(':');
                if (auto written = appendJSONText(member, out); !written) return written;
            }
            out.push_back('}');
            return {};
        }
        case JSONValue::Kind::Array: {
            out.push_back('[');
            bool first = true;
            for (const JSONValue& element : value.asArray()) {
                if (!first) out.push_back(',');
                first = false;
                if (auto written = appendJSONText(element, out); !written) return written;
            }
            out.push_back(']');
            return {};
        }
    }
    return {};
}

std::expected<std::string, JSONWriteError> toJSONText(const JSONValue& value) {
    std::string out;
    // Most texts written are frames of a few hundred bytes: one allocation instead of a
    // series of regrowths.
    out.reserve(256);
    if (auto written = appendJSONText(value, out); !written) return std::unexpected(std::move(written.error()));
    return out;
}

bool isWritableAsJSON(const JSONValue& value) {
    switch (value.kind()) {
        case JSONValue::Kind::Double: return std::isfinite(*value.doubleValue());
        case JSONValue::Kind::Object:
            return std::ranges::all_of(value.asObject(),
                                       [](const auto& member) { return isWritableAsJSON(member.second); });
        case JSONValue::Kind::Array: return std::ranges::all_of(value.asArray(), isWritableAsJSON);
        default: return true;
    }
}

}  // namespace corvane
