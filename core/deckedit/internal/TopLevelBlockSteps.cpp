/*
 * Edits the settings blocks at the top level of the deck. A new block is placed by the
 * neighbouring keys that the request names. A change of chrome-row settings runs as a chain of
 * single-field edits, each applied to the text the previous one left. For one field, the key path
 * leads to the enclosing mapping in the index, the mapping's layout decides whether it can be
 * edited, and the last key of the path is then replaced, erased or added beside its nearest
 * sibling.
 */
#include "core/deckedit/internal/TopLevelBlockSteps.h"

#include "core/codec/EnumCoding.h"
#include "core/deckedit/ConfigYAMLEditError.h"
#include "core/deckedit/LineNumber.h"
#include "core/deckedit/internal/KeyLineRewrite.h"
#include "core/deckedit/internal/SharingRules.h"
#include "core/deckedit/internal/StructuralEditSteps.h"
#include "core/editing/ChromeRowFieldDescriptors.h"

#include <algorithm>
#include <variant>

namespace corvane {

namespace {

// Puts the separator only between names: `dock` and `size` with "." give `dock.size`, and an empty
// list gives an empty text.
std::string joined(const std::vector<std::string>& names, std::string_view separator) {
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty()) text += separator;
        text += name;
    }
    return text;
}

}  // namespace

// A new top-level block --------------------------------------------------------------------------

DeckText TopLevelBlockSteps::insertingTopLevelBlock(const TopLevelBlockInsert& insert, const IndexedText& text) const {
    const ConfigYAMLIndex& index = text.index;
    // A YAML mapping may not hold the same key twice, so an existing block is refused rather than
    // merged.
    if (const auto* existing = index.topLevelKey(insert.key)) {
        throw ConfigYAMLEditError::unsupportedLayout("The deck already has a top-level '" + insert.key +
                                                     "' key (line " + lineNumber(existing->line) + ").");
    }
    std::optional<int> line;
    // After the value of the last of `afterLastOf`: the comments of the next key stay with it.
    for (const auto& key : index.topLevelKeys()) {
        // There is no break on purpose of the rule: the last match in the order of the index wins,
        // whatever the order in `afterLastOf`. With keys a, b, c and the list {b, a}, the block
        // goes after b.
        if (std::ranges::find(insert.afterLastOf, key.name) != insert.afterLastOf.end()) line = key.range.upperBound;
    }
    if (!line) {
        // Only when none of those keys exists. The start of the owned range is used, so the new
        // block lands above all that belongs to this key.
        if (const auto* before = index.topLevelKey(insert.elseBefore)) line = before->ownedRange.lowerBound;
    }
    // Without any of the named neighbours there is no defined place, and the message lists every
    // key that was looked for.
    if (!line) {
        std::vector<std::string> names = {insert.elseBefore};
        names.insert(names.end(), insert.afterLastOf.begin(), insert.afterLastOf.end());
        throw ConfigYAMLEditError::unparseable("The deck has none of the top-level keys (" + joined(names, ", ") +
                                               ") that place '" + insert.key + "'.");
    }
    EditedLines::Lines block = StructuralEditSteps::emitted(emitter_.topLevelBlock(insert.key, insert.value));
    EditedLines lines(text);
    lines.insert(*line, EditedLines::withEnding(std::move(block), text.lineEnding));
    return lines.text();
}

// Chrome-row settings ----------------------------------------------------------------------------

DeckText TopLevelBlockSteps::settingChromeRowSettings(const ChromeRowSettingsChange& change,
                                                      const IndexedText& text) const {
    // The field keys in table order; they later decide beside which sibling a new setting is
    // written.
    std::vector<std::string> order;
    for (const FieldDescriptor& descriptor : ChromeRowFieldDescriptors::fields(change.kind)) {
        order.push_back(descriptor.key);
    }
    const std::string block(codec::rawText(change.kind));

    // Owns the latest index made here. `current` starts at the caller's text and points into this
    // from the first new index on.
    std::optional<IndexedText> reindexed;
    const IndexedText* current = &text;
    DeckText result = text.text();
    for (const auto& [fieldKey, value] : change.fields) {
        // Line numbers in an index hold only for the text it was made from, so a changed text is
        // indexed again before the next field. A field that changed nothing costs no new index,
        // and the last field's result is not indexed here. If a later field is refused, the throw
        // drops the earlier ones too.
        if (result != current->text()) {
            auto next = IndexedText::make(result);
            if (!next) throw std::move(next.error());
            reindexed.emplace(std::move(*next));
            current = &*reindexed;
        }
        result = settingBlockKey(fieldKey, value, block, order, *current);
    }
    return result;
}

DeckText TopLevelBlockSteps::settingBlockKey(const std::string& fieldKey, const EditFieldValue& value,
                                             const std::string& block, const std::vector<std::string>& order,
                                             const IndexedText& text) const {
    // Splits the field into the mapping that holds it and the key inside. In block `dock`, the
    // path {a, b} gives the mapping dock, a and the leaf b; a path of one key means the block
    // itself. The path must have at least one key.
    const std::vector<std::string> path = ChromeRowFieldDescriptors::pathKeys(fieldKey);
    ConfigYAMLIndex::KeyPath mappingPath = {block};
    mappingPath.insert(mappingPath.end(), path.begin(), path.end() - 1);
    const std::string& leaf = path.back();
    const std::string display = joined(mappingPath, ".");

    const Mapping* mapping = text.index.mapping(mappingPath);
    if (!mapping) {
        // What is to be removed is not there, so the removal is already done.
        if (value.isRemove()) return text.text();
        throw ConfigYAMLEditError::unsupportedLayout("The deck has no '" + display + "' settings to add '" + leaf +
                                                     "' to.");
    }
    if (const auto* unsupported = std::get_if<Mapping::Unsupported>(&mapping->layout)) {
        throw ConfigYAMLEditError::unsupportedLayout(unsupported->message);
    }
    if (const auto* flow = std::get_if<Mapping::Flow>(&mapping->layout)) {
        throw ConfigYAMLEditError::unsupportedLayout("The '" + display + "' settings (line " + lineNumber(flow->line) +
                                                     ") are written in flow style; write them one key per line to "
                                                     "edit them.");
    }
    // Flow and unsupported layouts are refused above even for a removal, but an empty `{}` has
    // nothing to remove.
    if (value.isRemove() && std::holds_alternative<Mapping::EmptyFlow>(mapping->layout)) return text.text();

    EditedLines lines(text);
    // The leaf's lines at `column`, to stand above line `before`. Comment lines indented deeper
    // than a key, after its value, belong to that key; a literal block would take them in.
    const auto leafLines = [&](int column, int before) {
        // Looks at `lines` as they are at the call, so it must run before the insertion or
        // replacement that uses its result.
        const auto texts = lines.deeperCommentsEnd(before, column) > before
                               ? ConfigYAMLBlockEmitter::MultiLineTexts::quoted
                               : ConfigYAMLBlockEmitter::MultiLineTexts::literalBlocks;
        return EditedLines::withEnding(StructuralEditSteps::emitted(emitter_.keyLines(leaf, value, column, texts)),
                                       text.lineEnding);
    };
    if (std::holds_alternative<Mapping::EmptyFlow>(mapping->layout)) {
        // The first setting opens the mapping: `{}` leaves the key line and the setting goes right
        // below, two columns deeper than the key, so column 4 for a key at column 2.
        lines.set(mapping->keyLine, blockMappingKeyLine(*mapping, mappingPath.back(), lines));
        lines.insert(mapping->keyLine + 1, leafLines(mapping->keyColumn + 2, mapping->keyLine + 1));
        return lines.text();
    }

    // The other layouts have returned or thrown by now, so the block layout is what is left.
    const std::vector<Key>& keys = std::get<Mapping::Block>(mapping->layout).keys;
    if (const auto present = std::ranges::find(keys, leaf, &Key::name); present != keys.end()) {
        // Checked before the value is either replaced or removed.
        SharingRules::requireValueEditable(*present);
        if (!value.isRemove()) {
            EditedLines::Lines replacement = leafLines(present->column, present->range.upperBound);
            // Has to come before the replacement, since it reads the old key line.
            KeyLineRewrite::keepComment(replacement, *present, lines[present->line]);
            lines.replace(present->range, std::move(replacement));
            return lines.text();
        }
        // The comments that belong to the setting go with it.
        lines.erase({present->range.lowerBound, lines.deeperCommentsEnd(present->range.upperBound, present->column)});
        // `keys` still counts the erased one, so 1 means that the mapping is now empty. Writing
        // `{}` keeps it a mapping; a bare key would read as null.
        if (keys.size() == 1) lines.set(mapping->keyLine, emptyMappingKeyLine(*mapping, mappingPath.back(), lines));
        return lines.text();
    }
    if (value.isRemove()) return text.text();

    // The settings that live in the same mapping, in table order.
    std::vector<std::string> siblings;
    for (const std::string& other : order) {
        std::vector<std::string> otherPath = ChromeRowFieldDescriptors::pathKeys(other);
        // Siblings have the same path up to the last key, length included. For {a, b}, the path
        // {a, c} counts and {c} does not.
        if (std::equal(otherPath.begin(), otherPath.end() - 1, path.begin(), path.end() - 1)) {
            siblings.push_back(std::move(otherPath.back()));
        }
    }
    const Key* anchor = siblingAnchor(leaf, keys, siblings);
    if (!anchor) {
        // The anchor is null only when the mapping has no keys at all.
        throw ConfigYAMLEditError::unparseable("The '" + display + "' settings (line " + lineNumber(mapping->keyLine) +
                                               ") have no keys.");
    }
    // Below the anchor's own comments.
    const int line = lines.deeperCommentsEnd(anchor->range.upperBound, anchor->column);
    // The new key takes the anchor's column, so it lines up with the keys already there.
    lines.insert(line, leafLines(anchor->column, line));
    return lines.text();
}

const TopLevelBlockSteps::Key* TopLevelBlockSteps::siblingAnchor(std::string_view leaf, const std::vector<Key>& keys,
                                                                 const std::vector<std::string>& siblings) {
    // Steps back through the table from the leaf until a sibling is present. With siblings a, b,
    // c, d and the keys a, d, the leaf c skips the absent b and goes after a. The leaf a has no
    // predecessor and goes after the last key, as does a leaf that is not in the table.
    const auto place = std::ranges::find(siblings, leaf);
    if (place != siblings.end()) {
        for (auto predecessor = place; predecessor != siblings.begin();) {
            --predecessor;
            const auto found = std::ranges::find(keys, *predecessor, &Key::name);
            if (found != keys.end()) return &*found;
        }
    }
    return keys.empty() ? nullptr : &keys.back();
}

// The mapping's key line -------------------------------------------------------------------------

std::string TopLevelBlockSteps::blockMappingKeyLine(const Mapping& mapping, std::string_view name,
                                                    const EditedLines& lines) {
    // `name` must be the mapping's own key, the last part of its path, because it is looked up on
    // the key line.
    const std::size_t colon =
        KeyLineRewrite::afterColon(lines[mapping.keyLine], name, mapping.keyColumn, mapping.keyLine);
    std::string line(lines[mapping.keyLine]);
    if (!KeyLineRewrite::removeEmptyFlow(line, colon, '{', '}')) {
        throw ConfigYAMLEditError::unsupportedLayout("The empty '" + std::string(name) + "' settings at line " +
                                                     lineNumber(mapping.keyLine) +
                                                     " are not written as {} after their key.");
    }
    return line;
}

std::string TopLevelBlockSteps::emptyMappingKeyLine(const Mapping& mapping, std::string_view name,
                                                    const EditedLines& lines) {
    const std::size_t colon =
        KeyLineRewrite::afterColon(lines[mapping.keyLine], name, mapping.keyColumn, mapping.keyLine);
    // Turns `dock:` into `dock: {}`. The caller has erased the setting by then, but the key line
    // lies above it and keeps its number.
    return KeyLineRewrite::withEmptyFlow(lines[mapping.keyLine], colon, "{}");
}

}  // namespace corvane
