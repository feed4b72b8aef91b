#include "core/deckedit/ConfigYAMLBlockEmitter.h"

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "core/deckedit/ConfigYAMLIndex.h"
#include "core/deckedit/DeckLines.h"
#include "core/editing/ButtonFieldDescriptors.h"
#include "core/editing/PageFieldDescriptors.h"
#include "core/editing/SectionFieldDescriptors.h"
#include "core/model/ButtonEnums.h"
#include "core/yaml/Document.h"
#include "core/yaml/Emitter.h"
#include "core/yaml/Parser.h"
#include "core/yaml/UTF8.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvane {

namespace {

using Lines = ConfigYAMLBlockEmitter::Lines;
template <class T>
using Result = ConfigYAMLBlockEmitter::Result<T>;

// The emitter's own refusals: a value it cannot write exactly. They end the edit like any
// other failure of the text work.
ConfigYAMLEditError writeFailure(std::string message) { return ConfigYAMLEditError::unparseable(std::move(message)); }

std::string quotedKey(std::string_view key) { return "'" + std::string(key) + "'"; }

// ---- Texts

bool containsScalar(std::string_view text, char32_t wanted) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        if (UTF8::decode(text, offset) == wanted) return true;
    }
    return false;
}

bool hasNormalizedBreak(std::string_view text) {
    return std::ranges::any_of(ConfigYAMLBlockEmitter::normalizedBreaks,
                               [&](char32_t scalar) { return containsScalar(text, scalar); });
}

// A literal block keeps a text's trailing line breaks only with the "+" indicator, and such a
// block also takes in the blank lines that follow it in the deck. Those texts are quoted so
// that what is written means the same wherever it is spliced in.
bool needsKeptTrailingBreaks(std::string_view text) { return text == "\n" || text.ends_with("\n\n"); }

using MultiLineTexts = ConfigYAMLBlockEmitter::MultiLineTexts;

yaml::ScalarStyle textStyle(std::string_view text, MultiLineTexts texts) {
    if (hasNormalizedBreak(text)) return yaml::ScalarStyle::DoubleQuoted;
    if (text.find('\n') == std::string_view::npos) return yaml::ScalarStyle::Any;
    if (texts == MultiLineTexts::quoted || needsKeptTrailingBreaks(text)) return yaml::ScalarStyle::DoubleQuoted;
    return yaml::ScalarStyle::Literal;
}

// ---- The node tree of a value, in the deck's style

// Builds the YAML tree of a JSON value: texts in their style (above), numbers, flags and null
// as plain scalars, mappings in block form, lists of scalars in brackets and other lists in
// block form.
class StyledTree {
public:
    explicit StyledTree(MultiLineTexts texts = MultiLineTexts::literalBlocks) : texts_(texts) {}

    const yaml::Node* node(const JSONValue& value) {
        switch (value.kind()) {
            case JSONValue::Kind::String: return text(value.asString());
            case JSONValue::Kind::Bool: return typed(*value.boolValue() ? "true" : "false");
            case JSONValue::Kind::Int:
            case JSONValue::Kind::Double: return typed(codec::yamlNumberText(value));
            case JSONValue::Kind::Null: return typed("null");
            case JSONValue::Kind::Object: return mapping(value.asObject());
            case JSONValue::Kind::Array: return sequence(value.asArray());
        }
        return typed("null");
    }

    const yaml::Node* text(std::string_view text) { return builder_.scalar(text, textStyle(text, texts_)); }

    const yaml::Node* mapping(std::vector<yaml::Pair> pairs) {
        return builder_.mapping(pairs, yaml::CollectionStyle::Block);
    }

    yaml::DocumentPtr finish(const yaml::Node* root) { return builder_.finish(root); }

private:
    const yaml::Node* typed(std::string_view plainText) { return builder_.scalar(plainText, yaml::ScalarStyle::Plain); }

    const yaml::Node* mapping(const JSONObject& object) {
        std::vector<yaml::Pair> pairs;
        pairs.reserve(object.size());
        for (const auto& [key, member] : object) pairs.push_back({text(key), node(member)});
        return mapping(std::move(pairs));
    }

    const yaml::Node* sequence(const JSONArray& array) {
        std::vector<const yaml::Node*> items;
        items.reserve(array.size());
        for (const JSONValue& element : array) items.push_back(node(element));
        const bool scalarsOnly = std::ranges::none_of(
            array, [](const JSONValue& element) { return element.isObject() || element.isArray(); });
        return builder_.sequence(items, scalarsOnly ? yaml::CollectionStyle::Flow : yaml::CollectionStyle::Block);
    }

    MultiLineTexts texts_;
    yaml::DocumentBuilder builder_;
};

// ---- Lines

Lines indented(Lines lines, int columns) {
    if (columns <= 0) return lines;
    const std::string prefix(static_cast<std::size_t>(columns), ' ');
    for (std::string& line : lines) {
        if (!line.empty()) line.insert(0, prefix);
    }
    return lines;
}

// The first line after "- " at the dash column, the others indented to the item's keys.
Lines listItem(Lines lines, int dashColumn) {
    if (lines.empty()) return lines;
    const std::string dashPrefix = std::string(static_cast<std::size_t>(dashColumn), ' ') + "- ";
    std::string first = dashPrefix + lines.front();
    Lines item = indented(Lines(lines.begin() + 1, lines.end()), dashColumn + 2);
    item.insert(item.begin(), std::move(first));
    return item;
}

void append(Lines& lines, Lines more) {
    lines.insert(lines.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

std::string joined(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

// One key and its value as the lines of a one-key block mapping at column 0.
Result<Lines> serializedKey(std::string_view key, const JSONValue& value,
                            MultiLineTexts texts = MultiLineTexts::literalBlocks) {
    StyledTree tree(texts);
    const yaml::Node* valueNode = tree.node(value);
    yaml::DocumentPtr document = tree.finish(tree.mapping({{tree.text(key), valueNode}}));
    auto written = yaml::emit(document->root(), {.sortKeys = true, .indent = 2, .verify = true});
    if (!written) {
        return std::unexpected(writeFailure("The value of " + quotedKey(key) +
                                            " could not be written as YAML: " + written.error().describe()));
    }
    Lines lines = ConfigYAMLIndex::lines(*written);
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (!lines.empty() && lines.back() == "...") lines.pop_back();
    return lines;
}

// Parses the lines and compares what they hold with `expected`, as the deck's YAML reading
// of free-form values sees it: a text stays a text, a number a number of the same kind.
Result<void> readsBackAs(const Lines& lines, const JSONValue& expected, std::string_view what) {
    auto document = yaml::parse(joined(lines));
    if (!document) {
        return std::unexpected(writeFailure("The YAML written for " + std::string(what) +
                                            " does not read back: " + document.error().describe()));
    }
    auto value = codec::decodeYAML<JSONValue>((*document)->root());
    if (!value || *value != expected) {
        return std::unexpected(
            writeFailure("The YAML written for " + std::string(what) + " does not read back as its value."));
    }
    return {};
}

// ---- Fields of a new item

bool isEmptyText(const JSONValue& value) { return value.isString() && value.asString().empty(); }

// The value written for a key of a new item, if any: the host's own metadata entries (names
// starting with "_") are left out, and so are an empty label and icon where the record reads
// them as empty when absent.
std::optional<JSONValue> authoredValue(const JSONObject& record, const std::string& key, bool emptyTextIsAbsent) {
    const JSONValue* value = record.find(key);
    if (value == nullptr) return std::nullopt;
    if (emptyTextIsAbsent && (key == "label" || key == "icon") && isEmptyText(*value)) return std::nullopt;
    if (key == "metadata" && value->isObject()) {
        JSONObject kept;
        for (const auto& [name, entry] : value->asObject()) {
            if (!ButtonFieldDescriptors::isHostDerivedMetadataKey(name)) kept.append(name, entry);
        }
        if (kept.empty()) return std::nullopt;
        return JSONValue(std::move(kept));
    }
    return *value;
}

// A new item's own keys and what they hold, as written: the table's authored rows in table
// order; keys no row names are not written.
struct ItemBlock {
    Lines lines;
    JSONObject value;
};

template <class Record>
Result<ItemBlock> fieldLines(const Record& record, const std::vector<FieldDescriptor>& descriptors) {
    const JSONValue encoded = codec::encodeJSON(record);
    if (!encoded.isObject()) return std::unexpected(writeFailure("A deck item did not encode as a set of keys."));
    // A button reads an absent label or icon as empty; a page or section keeps an empty label
    // apart from none.
    constexpr bool emptyTextIsAbsent = std::is_same_v<Record, ButtonConfig>;
    ItemBlock block;
    for (const FieldDescriptor& descriptor : descriptors) {
        if (descriptor.origin == FieldOrigin::hostDerived || block.value.contains(descriptor.key)) continue;
        auto value = authoredValue(encoded.asObject(), descriptor.key, emptyTextIsAbsent);
        if (!value) continue;
        auto lines = serializedKey(descriptor.key, *value);
        if (!lines) return std::unexpected(std::move(lines.error()));
        append(block.lines, std::move(*lines));
        block.value.append(descriptor.key, std::move(*value));
    }
    return block;
}

ButtonAction actionOf(const ButtonConfig& button) {
    return codec::enumFromRawText<ButtonAction>(button.action.value_or("")).value_or(ButtonAction::inject);
}

Result<ItemBlock> itemBlock(const ButtonItem& entry, int dashColumn);

Result<ItemBlock> buttonBlock(const ButtonConfig& button, int dashColumn) {
    auto fields = fieldLines(button, ButtonFieldDescriptors::fields(actionOf(button)));
    if (!fields) return fields;
    return ItemBlock{listItem(std::move(fields->lines), dashColumn), std::move(fields->value)};
}

// "buttons:" with the entries as list items at column 2, or "buttons: []".
template <class Entries>
Result<ItemBlock> childLines(const Entries& children) {
    ItemBlock block;
    JSONArray values;
    if (children.empty()) block.lines.push_back("buttons: []");
    else block.lines.push_back("buttons:");
    for (const auto& child : children) {
        auto lines = itemBlock(ButtonItem(child), 2);
        if (!lines) return lines;
        append(block.lines, std::move(lines->lines));
        values.push_back(JSONValue(std::move(lines->value)));
    }
    block.value.append("buttons", JSONValue(std::move(values)));
    return block;
}

// A record's own keys followed by its "buttons" list.
template <class Record>
Result<ItemBlock> withChildren(const Record& record, const std::vector<FieldDescriptor>& descriptors) {
    auto fields = fieldLines(record, descriptors);
    if (!fields) return fields;
    auto children = childLines(record.buttons);
    if (!children) return children;
    append(fields->lines, std::move(children->lines));
    for (auto& [key, value] : children->value.members()) fields->value.set(key, std::move(value));
    return fields;
}

Result<ItemBlock> pageBlock(const ConfigPage& page, int dashColumn) {
    auto block = withChildren(page, PageFieldDescriptors::fields());
    if (!block) return block;
    return ItemBlock{listItem(std::move(block->lines), dashColumn), std::move(block->value)};
}

// "- group:" at the dash column, the group's keys 4 columns further right.
Result<ItemBlock> sectionBlock(const ButtonGroup& group, int dashColumn) {
    auto block = withChildren(group, SectionFieldDescriptors::fields());
    if (!block) return block;
    Lines lines{std::string(static_cast<std::size_t>(dashColumn), ' ') + "- group:"};
    append(lines, indented(std::move(block->lines), dashColumn + 4));
    JSONObject entry;
    entry.append("group", JSONValue(std::move(block->value)));
    return ItemBlock{std::move(lines), std::move(entry)};
}

Result<ItemBlock> itemBlock(const ButtonItem& entry, int dashColumn) {
    if (const ButtonGroup* group = entry.group()) return sectionBlock(*group, dashColumn);
    return buttonBlock(*entry.button(), dashColumn);
}

Result<ItemBlock> itemBlock(const EditItem& item, int dashColumn) {
    if (const ConfigPage* page = item.page()) return pageBlock(*page, dashColumn);
    if (const ButtonGroup* section = item.section()) return sectionBlock(*section, dashColumn);
    return buttonBlock(*item.button(), dashColumn);
}

// ---- Moving a block left

bool isBlankOrComment(std::string_view rest) {
    return rest.starts_with('#') || rest.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

Result<Lines> ConfigYAMLBlockEmitter::itemLines(const EditItem& item, int dashColumn) const {
    auto block = itemBlock(item, std::max(dashColumn, 0));
    if (!block) return std::unexpected(std::move(block.error()));
    const std::string what = "the new " + std::string(codec::rawText(item.kind())) + " " + quotedKey(item.id());
    auto check = readsBackAs(block->lines, JSONValue(JSONArray{JSONValue(std::move(block->value))}), what);
    if (!check) return std::unexpected(std::move(check.error()));
    return std::move(block->lines);
}

Result<Lines> ConfigYAMLBlockEmitter::keyLines(std::string_view key, const JSONValue& value, int column,
                                               MultiLineTexts texts) const {
    auto lines = serializedKey(key, value, texts);
    if (!lines) return lines;
    Lines placed = indented(std::move(*lines), column);
    auto check = readsBackAs(placed, JSONValue(JSONObject{{std::string(key), value}}), quotedKey(key));
    if (!check) return std::unexpected(std::move(check.error()));
    return placed;
}

Result<Lines> ConfigYAMLBlockEmitter::keyLines(std::string_view key, const EditFieldValue& value, int column,
                                               MultiLineTexts texts) const {
    return keyLines(key, value.toJSON(), column, texts);
}

Result<Lines> ConfigYAMLBlockEmitter::topLevelBlock(std::string_view key, const JSONValue& value) const {
    return keyLines(key, value, 0);
}

Result<Lines> ConfigYAMLBlockEmitter::reindented(const Lines& lines, int columns) const {
    if (columns >= 0) {
        Lines shifted = lines;
        const std::string prefix(static_cast<std::size_t>(columns), ' ');
        for (std::string& line : shifted) {
            if (!line.empty() && line != "\r") line.insert(0, prefix);
        }
        return shifted;
    }
    const std::size_t shift = static_cast<std::size_t>(-static_cast<long long>(columns));
    Lines shifted;
    shifted.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::size_t spaces = std::min(line.find_first_not_of(' '), line.size());
        if (spaces >= shift) {
            shifted.push_back(line.substr(shift));
            continue;
        }
        const std::string_view rest = std::string_view(line).substr(spaces);
        if (!isBlankOrComment(rest)) {
            return std::unexpected(ConfigYAMLEditError::unsupportedLayout(
                "Line " + std::to_string(i + 1) + " of the moved block is indented less than the " +
                std::to_string(shift) + " spaces it must move left."));
        }
        shifted.emplace_back(rest);
    }
    return shifted;
}

}  // namespace corvane
