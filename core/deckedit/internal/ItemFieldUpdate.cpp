/*
 * Sets, adds or removes named fields of one page, section or button by working on the lines of its
 * keys. An update locates the item, refuses layouts it cannot edit, picks the field table for the
 * item's kind, checks all names against it, and then sets the keys one by one on an EditedLines,
 * whose text it returns. For a button the table depends on the action it will have, which may mean
 * parsing the written value. These checks come before the first change, and an exception at any
 * point leaves the given text as it was.
 */
#include "core/deckedit/internal/ItemFieldUpdate.h"

#include "core/codec/EnumCoding.h"
#include "core/deckedit/ConfigYAMLEditError.h"
#include "core/deckedit/LineNumber.h"
#include "core/deckedit/internal/SharingRules.h"
#include "core/deckedit/internal/StructuralEditSteps.h"
#include "core/editing/ButtonFieldDescriptors.h"
#include "core/editing/EditRejection.h"
#include "core/editing/PageFieldDescriptors.h"
#include "core/editing/SectionFieldDescriptors.h"
#include "core/yaml/Parser.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace corvane {

namespace {

std::string kindText(EditItemKind kind) { return std::string(codec::rawText(kind)); }

// The cast matters because isalnum is undefined for negative values other than EOF, which bytes
// outside ASCII can be as plain char.
bool isWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The value of a key written as one plain word on the key's own line ("action: launch"), which
// any YAML reader reads as that word; none for every other way of writing it.
std::optional<std::string_view> plainWordValue(const ConfigYAMLIndex::Key& key, const EditedLines& lines) {
    if (key.range != LineRange{key.line, key.line + 1} || key.lineCommentColumn) return std::nullopt;
    std::string_view line = lines[key.line];
    if (line.ends_with('\n')) line.remove_suffix(1);
    if (static_cast<std::size_t>(key.column) > line.size()) return std::nullopt;
    std::string_view rest = line.substr(static_cast<std::size_t>(key.column));
    const std::string_view name = key.name;
    // For `action: launch` the name and colon are cut off, then the spaces, leaving `launch`. A
    // quote, an inner space or a carriage return fails the test below, and scalarText parses the
    // key instead.
    if (!rest.starts_with(name) || !rest.substr(name.size()).starts_with(": ")) return std::nullopt;
    rest.remove_prefix(name.size() + 1);
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    if (rest.empty() || std::isalpha(static_cast<unsigned char>(rest.front())) == 0 ||
        !std::ranges::all_of(rest, isWordCharacter)) {
        return std::nullopt;
    }
    return rest;
}

}  // namespace

EditFieldValue ItemFieldUpdate::fieldValue(const PageChrome& chrome) {
    if (chrome.isFlag()) return EditFieldValue::boolean(chrome.flag());
    EditFieldValue::Strings rows;
    for (SectionType row : chrome.listedRows()) rows.emplace_back(codec::rawText(row));
    return EditFieldValue::strings(std::move(rows));
}

DeckText ItemFieldUpdate::updating(const EditTarget& target, const Fields& fields, const IndexedText& text) const {
    const Item& item = StructuralEditSteps::located(target, text.index);
    // Returned before the layout checks, so an empty update of a flow item is not refused, though
    // its target is still looked up.
    if (fields.empty()) return text.text();
    if (item.isFlow) {
        throw ConfigYAMLEditError::unsupportedLayout("The " + kindText(item.kind) + " '" + item.id + "' (line " +
                                                     lineNumber(item.firstLine) +
                                                     ") is written in flow style; write it one key per line to "
                                                     "edit it.");
    }
    SharingRules::requireKeysEditable(item);
    for (const auto& [name, value] : fields) {
        if (const Key* key = item.key(name)) SharingRules::requireValueEditable(*key);
    }
    EditedLines lines(text);
    // Chosen before any key is set: for a button it may depend on lines read through the item's
    // line numbers, which fit only the unchanged text.
    const std::vector<FieldDescriptor>& table = fieldDescriptors(item, fields, lines);
    // `fields` is ordered by key, the order in which the keys are checked and then set.
    check(fields, table, item);

    std::vector<std::string> order;
    order.reserve(table.size());
    for (const FieldDescriptor& descriptor : table) order.push_back(descriptor.key);

    UpdatedItem updated(item, lines);
    for (const auto& [name, value] : fields) settingKey(name, value, updated, item, order, text.lineEnding);
    return lines.text();
}

void ItemFieldUpdate::check(const Fields& fields, const std::vector<FieldDescriptor>& table, const Item& item) {
    for (const auto& [name, value] : fields) {
        const auto descriptor = std::ranges::find(table, name, &FieldDescriptor::key);
        if (descriptor == table.end()) throw EditRejection::unknownField(name, item.kind, item.id);
        // `id` is refused by name, whatever origin its descriptor gives.
        if (name == "id" || descriptor->origin == FieldOrigin::hostDerived) {
            throw EditRejection::readOnlyField(descriptor->label, item.id);
        }
    }
}

// The governing table ----------------------------------------------------------------------------

const std::vector<FieldDescriptor>& ItemFieldUpdate::fieldDescriptors(const Item& item, const Fields& fields,
                                                                      const EditedLines& lines) const {
    // Static because a reference to it is returned. A chrome row gets this empty table, so check
    // refuses every field for it as unknown.
    static const std::vector<FieldDescriptor> none;
    switch (item.kind) {
        case EditItemKind::page: return PageFieldDescriptors::fields();
        case EditItemKind::section: return SectionFieldDescriptors::fields();
        case EditItemKind::button: return ButtonFieldDescriptors::fields(action(item, fields, lines));
        case EditItemKind::chromeRow: break;
    }
    return none;
}

// Finds the action the button will have once the update is done, so a new action and the fields of
// its table can come in one update. A known text among the fields wins, and removal means inject;
// an unknown text falls through to the written key, and inject stands in when that has no known
// action either.
ButtonAction ItemFieldUpdate::action(const Item& item, const Fields& fields, const EditedLines& lines) const {
    if (const auto field = fields.find("action"); field != fields.end()) {
        if (const std::string* text = field->second.asText()) {
            if (auto action = codec::enumFromRawText<ButtonAction>(*text)) return *action;
        }
        if (field->second.isRemove()) return ButtonAction::inject;
    }
    if (const Key* key = item.key("action")) {
        const auto text = scalarText(*key, lines);
        if (auto action = text ? codec::enumFromRawText<ButtonAction>(*text) : std::nullopt) return *action;
    }
    return ButtonAction::inject;
}

std::optional<std::string> ItemFieldUpdate::scalarText(const Key& key, const EditedLines& lines) const {
    if (const auto word = plainWordValue(key, lines)) return std::string(*word);
    EditedLines::Lines block = lines.copy(key.range);
    // Blank the "- " of a dash line, then read the key as a mapping of its own.
    const std::size_t dashPrefix = UpdatedItem::prefix(block.front(), key.column).size();
    // For `  - action: >` with the key at column 4, the four characters before the key become
    // spaces and the shift by -4 puts it at column 0, so the joined lines parse as a mapping by
    // themselves.
    block.front().replace(0, dashPrefix, static_cast<std::size_t>(key.column), ' ');
    block = StructuralEditSteps::emitted(emitter_.reindented(block, -key.column));
    std::string source;
    for (const std::string& line : block) {
        source += line;
        source += '\n';
    }
    auto document = yaml::parse(source);
    if (!document) {
        throw ConfigYAMLEditError::unparseable("The '" + key.name.str() + "' value at line " + lineNumber(key.line) +
                                               " could not be read: " + document.error().describe());
    }
    const yaml::Node& root = (*document)->root();
    const yaml::Node* value = root.isMapping() ? root.find(key.name) : nullptr;
    // A list or mapping gives no text, which action treats like an unknown value.
    if (!value || !value->isScalar()) return std::nullopt;
    return std::string(value->scalar());
}

// Setting one key --------------------------------------------------------------------------------

void ItemFieldUpdate::settingKey(const std::string& name, const EditFieldValue& value, UpdatedItem& updated,
                                 const Item& item, const std::vector<std::string>& order,
                                 const std::string& lineEnding) const {
    // Looked up anew for each field, since keys removed or inserted earlier in the run can shift
    // the positions.
    const auto index = updated.keyIndex(name);
    if (index && value.isRemove()) {
        updated.removeKey(*index);
        return;
    }
    if (index) {
        const Key& key = updated.keys()[*index];
        // The key's comments stay below it, out of reach of a literal block.
        const auto texts = updated.hasComments(*index) ? ConfigYAMLBlockEmitter::MultiLineTexts::quoted
                                                       : ConfigYAMLBlockEmitter::MultiLineTexts::literalBlocks;
        EditedLines::Lines keyLines = StructuralEditSteps::emitted(emitter_.keyLines(name, value, key.column, texts));
        if (!keyLines.empty()) {
            // A key on a dash line keeps its "- " and whatever stands before it.
            std::string first(UpdatedItem::prefix(updated.lines()[key.line], key.column));
            // Replaces the emitted indentation up to the key column: at column 2, `  label: New`
            // becomes `- label: New`, so the item keeps its dash.
            first += UpdatedItem::dropping(key.column, keyLines.front());
            keyLines.front() = std::move(first);
        }
        updated.replaceKey(*index, EditedLines::withEnding(std::move(keyLines), lineEnding));
        return;
    }
    // Removing a key the item does not have is no error.
    if (value.isRemove()) return;
    const auto anchor = anchorKeyIndex(name, updated, order);
    if (!anchor) {
        throw ConfigYAMLEditError::unparseable("The " + kindText(item.kind) + " '" + item.id + "' (line " +
                                               lineNumber(updated.firstLine()) + ") has no keys.");
    }
    // The new key takes the item's key column, since the keys of one block mapping must align.
    EditedLines::Lines keyLines = StructuralEditSteps::emitted(emitter_.keyLines(name, value, updated.keyColumn()));
    updated.insertKey(name, EditedLines::withEnding(std::move(keyLines), lineEnding), *anchor);
}

std::optional<std::size_t> ItemFieldUpdate::anchorKeyIndex(std::string_view name, const UpdatedItem& updated,
                                                           const std::vector<std::string>& order) {
    const auto place = std::ranges::find(order, name);
    if (place != order.end()) {
        // The nearest earlier key of the table that the item has.
        for (auto predecessor = place; predecessor != order.begin();) {
            --predecessor;
            // With the order id, label, icon, action and an item holding id and action, icon finds
            // no label and settles on id. Keys added earlier in this update count too.
            if (auto index = updated.keyIndex(*predecessor)) return index;
        }
    }
    if (updated.keys().empty()) return std::nullopt;
    return 0;
}

}  // namespace corvane
