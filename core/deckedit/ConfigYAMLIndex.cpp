/*
 * Turns a parsed deck and its text into line ranges for top-level keys, lists, items and settings,
 * which an editor can splice. The builder walks the node tree from the top-level keys through
 * pages and sections to buttons, asks the scanner where things stand in the text, and throws on a
 * layout it cannot place. The build functions return that throw as an error, but a refusal about a
 * settings mapping is stored with it and fails nothing else. Lines count from 0, and a range ends
 * before its upper bound. Items are found through slots, a list's position and the item's position
 * in it.
 */
#include "core/deckedit/ConfigYAMLIndex.h"

#include "core/deckedit/DeckLines.h"
#include "core/deckedit/DeckTextScanner.h"
#include "core/deckedit/LineNumber.h"
#include "core/deckedit/internal/SharedNodes.h"
#include "core/yaml/MergeKey.h"
#include "core/yaml/Parser.h"

#include <algorithm>
#include <utility>

namespace corvane {

namespace {

// For messages only: a name that holds a dot reads like two names here, so lookups use the path
// itself.
std::string dottedPath(const ConfigYAMLIndex::KeyPath& path) {
    std::string text;
    for (const std::string& name : path) {
        if (!text.empty()) text += '.';
        text += name;
    }
    return text;
}

// The value under the scalar key `key` as the mapping is written (merged pairs are not the
// mapping's own lines, so they do not count).
const yaml::Node* writtenValue(const yaml::Node& mapping, std::string_view key) {
    // A null answer means the key is not written in this mapping, even if a merge would supply it.
    for (const yaml::Pair& pair : mapping.writtenPairs()) {
        if (pair.key->isScalar() && pair.key->scalar() == key) return pair.value;
    }
    return nullptr;
}

// The YAML layer answers an empty stream with an empty scalar that has no place in the text;
// any node it read from the text has a mark.
bool holdsNoDocument(const yaml::Node& root) { return root.isScalar() && root.start().line == 0; }

}  // namespace

// Builds the index in one pass over the node tree. Descriptions of places ("The page at
// line 4", "key of the button 'b'") are passed as functions and only written out when a
// refusal needs them.
class ConfigYAMLIndex::Builder {
public:
    explicit Builder(std::string_view text) : scanner_(text) {}

    void build(const yaml::Node& root, ConfigYAMLIndex& index);
    // Where the text's lines start, which the scanner found: ends the scanner's use.
    std::vector<std::uint32_t> takeLineStarts() { return scanner_.takeLineStarts(); }

private:
    // A list element, read before the elements become items.
    struct Element {
        const yaml::Node* mapping = nullptr;
        // Where the node starts, which is its anchor or tag if it has one; contentPosition() steps
        // past those.
        Position position;
        int dashColumn = 0;
        bool isFlow = false;
    };

    // How an item registers: its kind and id, where its keys are, and the child list of a
    // page or section.
    struct ItemPlace {
        EditItemKind kind;
        std::string id;
        // Used only for an item without listed keys; otherwise the column of the first key is
        // taken.
        int keyColumn = 0;
        bool isFlow = false;
        // For a section this is the mapping under `group`, not the list element around it.
        const yaml::Node* mapping = nullptr;
        // Set only for a section in block style: the line where the keys under `group` must end,
        // because the next key of the list element starts there or the element ends.
        std::optional<int> keyRegionEnd;
        // The parent under which the item's own buttons are listed; empty for a button, which has
        // no list.
        std::optional<Parent> childParent;
    };

    template <class Describe>
    Position position(const yaml::Node& node, Describe describe) const;
    template <class Describe>
    std::vector<Key> keyEntries(const yaml::Node& mapping, int regionEnd, Describe describe) const;
    // Where the region of key i of `keys` ends: at the next key's line, or at the mapping's end.
    static int regionEndOf(const std::vector<Key>& keys, std::size_t i, int regionEnd);

    // `nestedLevels` tells how many levels of mappings below this one are recorded as well.
    void recordMapping(const KeyPath& path, const Key& key, const yaml::Node& value, int regionEnd, int nestedLevels);
    Mapping::Layout mappingLayout(const KeyPath& path, const Key& key, const yaml::Node& value, int regionEnd) const;
    void requireOwnKeys(const KeyPath& path, const Key& key, const yaml::Node& value) const;
    void collection(const Parent& parent, const Key& key, const yaml::Node& value, int regionEnd);
    Item makeItem(const Parent& parent, ItemSlot slot, const Element& element, LineRange range, LineRange ownedRange);
    Item registerItem(ItemPlace place, const Parent& parent, ItemSlot slot, const Element& element, LineRange range,
                      LineRange ownedRange);
    template <class Describe>
    std::string requiredID(const yaml::Node& mapping, Describe describe) const;
    void requireEmptyFlowChildren(const yaml::Node& mapping, int line) const;
    std::optional<char32_t> character(const Position& position) const { return scanner_.character(position); }
    std::optional<int> lineCommentColumn(const yaml::Node& value, int keyLine) const;
    // The lines of the aliases that answer the questions of SharedNodes; none in a deck without
    // aliases.
    std::optional<int> lineOf(const yaml::Node* alias) const;
    std::optional<int> readingAround(const yaml::Node& node) const {
        return shared_ ? lineOf(shared_->readingAround(node)) : std::nullopt;
    }
    std::optional<int> readingInside(const yaml::Node& node) const {
        return shared_ ? lineOf(shared_->readingInside(node)) : std::nullopt;
    }
    std::optional<int> readingOutside(const yaml::Node& node) const {
        return shared_ ? lineOf(shared_->readingOutside(node)) : std::nullopt;
    }
    // The node's text past its anchor and tag; the position itself when its text starts on a
    // later line.
    Position contentPosition(const Position& position) const {
        return scanner_.contentStart(position).value_or(position);
    }

    DeckTextScanner scanner_;
    std::optional<SharedNodes> shared_;
    // Each list once, in the order the build reached it (the pages list first); items are
    // appended to their list as they are registered.
    std::vector<Collection> collections_;
    // Holds positions in `collections_` rather than pointers, because that vector grows while the
    // lists nested in a page are read.
    std::unordered_map<Parent, std::size_t, ParentHash> collectionSlots_;
    // One table for each item kind, picked by the kind's number. IDs must be unique within a kind
    // only, so a page and a button may have the same one.
    std::array<ItemPlaces, 3> itemSlots_;
    std::map<KeyPath, Mapping> mappings_;
};

// Descriptions ---------------------------------------------------------------------------------

std::string ConfigYAMLIndex::listDescription(const Parent& parent) {
    using Kind = Parent::Kind;
    switch (parent.kind) {
        case Kind::pages: return "The pages list";
        case Kind::page: return "The buttons of page '" + parent.id + "'";
        case Kind::section: return "The buttons of section '" + parent.id + "'";
    }
    return {};
}

// Build ----------------------------------------------------------------------------------------

void ConfigYAMLIndex::Builder::build(const yaml::Node& root, ConfigYAMLIndex& index) {
    scanner_.collectScalarContent(root, -1);
    // Must be in place before the first key is read: keyEntries() and collection() ask it which
    // aliases read a node, and without it they would record that none does.
    if (scanner_.holdsAliases()) shared_.emplace(root);
    if (!root.isMapping()) throw ConfigYAMLEditError::unparseable("The deck has no top-level keys.");
    if (const auto marker = scanner_.innerDocumentMarkerLine()) {
        throw ConfigYAMLEditError::unsupportedLayout(
            "A document marker ('---' or '...') at line " + lineNumber(*marker) +
            " follows a line break that is not a line feed (a lone carriage return, U+0085, U+2028 or U+2029); "
            "end the line there with a line feed to edit it.");
    }
    const Position rootPosition = position(root, [] { return std::string("The top-level mapping"); });
    // A flow mapping may hold several keys on one line, so there would be no whole lines to change
    // for one key.
    if (character(contentPosition(rootPosition)) == U'{') {
        throw ConfigYAMLEditError::unsupportedLayout("The top-level mapping is written in flow style.");
    }

    const int regionEnd = scanner_.documentEnd(rootPosition.line);
    const std::vector<Key> keys = keyEntries(root, regionEnd, [] { return std::string("top-level key"); });

    std::vector<int> ownedStarts;
    ownedStarts.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const int floor = i == 0 ? 0 : keys[i - 1].line + 1;
        ownedStarts.push_back(scanner_.ownedStart(keys[i].line, rootPosition.column, floor));
    }
    std::vector<TopLevelKey> topLevelKeys;
    topLevelKeys.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const int end = i + 1 < keys.size()
                            ? ownedStarts[i + 1]
                            : scanner_.lastItemEnd(keys[i].line, rootPosition.column, regionEndOf(keys, i, regionEnd));
        topLevelKeys.push_back({keys[i].name.str(), keys[i].line, {keys[i].line, end}, {ownedStarts[i], end}});
    }

    // keyEntries() returns one key for each written pair, in the same order, or throws. That is
    // why `pairs[i]` holds the value of `keys[i]` here and in the other places that index both.
    const auto pairs = root.writtenPairs();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        recordMapping({keys[i].name.str()}, keys[i], *pairs[i].value, topLevelKeys[i].range.upperBound, 1);
    }

    const auto pagesKey = std::ranges::find(keys, "pages", &Key::name);
    if (pagesKey == keys.end()) throw ConfigYAMLEditError::unparseable("The deck has no pages list.");
    const auto pagesIndex = static_cast<std::size_t>(pagesKey - keys.begin());
    const yaml::Node& pagesValue = *pairs[pagesIndex].value;
    // An alias passes this test and is refused in collection(), whose message names aliases
    // instead of saying that the value is no list.
    if (!pagesValue.isSequence() && !pagesValue.isAlias()) {
        throw ConfigYAMLEditError::unparseable("The deck's pages (line " + lineNumber(pagesKey->line) +
                                               ") are not a list.");
    }
    collection(Parent::pages(), *pagesKey, pagesValue, topLevelKeys[pagesIndex].range.upperBound);

    // Handed over only once everything is read, so a refusal thrown above leaves `index` as it
    // was. The members are empty afterwards, so a builder serves for one build.
    index.topLevelKeys_ = std::move(topLevelKeys);
    index.collections_ = std::move(collections_);
    index.collectionSlots_ = std::move(collectionSlots_);
    index.itemSlots_ = std::move(itemSlots_);
    index.mappings_ = std::move(mappings_);
    index.holdsAliases_ = scanner_.holdsAliases();
}

template <class Describe>
Position ConfigYAMLIndex::Builder::position(const yaml::Node& node, Describe describe) const {
    const auto position = scanner_.findPosition(node);
    if (!position) throw ConfigYAMLEditError::unsupportedLayout(describe() + " has no position in the text.");
    // The parser also ends lines at breaks that the line table does not know. A node after such a
    // break starts in the middle of a text line, and changing whole lines would take its
    // neighbours along.
    if (scanner_.marks().beginsInsideTextLine(node.start())) {
        throw ConfigYAMLEditError::unsupportedLayout(
            describe() + " at line " + lineNumber(position->line) +
            " follows a line break that is not a line feed (a lone carriage return, U+0085, U+2028 or U+2029); "
            "end the line there with a line feed to edit it.");
    }
    return *position;
}

// The keys of a mapping, one per line, each with the range of its value. A key is described
// as "A " followed by `describe()`, e.g. "A top-level key".
template <class Describe>
std::vector<ConfigYAMLIndex::Key> ConfigYAMLIndex::Builder::keyEntries(const yaml::Node& mapping, int regionEnd,
                                                                       Describe describe) const {
    const auto described = [&] { return "A " + describe(); };
    const auto pairs = mapping.writtenPairs();
    std::vector<Key> keys;
    keys.reserve(pairs.size());
    for (const yaml::Pair& pair : pairs) {
        const Position at = position(*pair.key, described);
        if (!pair.key->isScalar()) {
            throw ConfigYAMLEditError::unsupportedLayout(described() + " at line " + lineNumber(at.line) +
                                                         " is not plain text.");
        }
        // With the '?' form the indicator may stand on an earlier line than the key's text, so a
        // range that starts at the key would leave the indicator behind.
        if (const std::optional<int> indicator = scanner_.explicitKeyLine(at)) {
            throw ConfigYAMLEditError::unsupportedLayout(described() + " at line " + lineNumber(at.line) +
                                                         " is written as an explicit key (after the '?' at line " +
                                                         lineNumber(*indicator) +
                                                         "); write it as 'key: value' to edit it.");
        }
        if (!keys.empty() && keys.back().line >= at.line) {
            throw ConfigYAMLEditError::unsupportedLayout("Two keys share line " + lineNumber(at.line) +
                                                         "; write one key per line to edit them.");
        }
        // The value is asked before the key, so if aliases read something in both, the line
        // recorded is that of the value's reader.
        std::optional<int> readAt = readingInside(*pair.value);
        if (!readAt) readAt = readingInside(*pair.key);
        keys.push_back(
            {KeyName(pair.key->scalar()), at.line, at.column, {}, lineCommentColumn(*pair.value, at.line), readAt});
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i].range = {keys[i].line, scanner_.contentEnd(keys[i].line, regionEndOf(keys, i, regionEnd))};
    }
    return keys;
}

int ConfigYAMLIndex::Builder::regionEndOf(const std::vector<Key>& keys, std::size_t i, int regionEnd) {
    return i + 1 < keys.size() ? keys[i + 1].line : regionEnd;
}

// Settings mappings ----------------------------------------------------------------------------

void ConfigYAMLIndex::Builder::recordMapping(const KeyPath& path, const Key& key, const yaml::Node& value,
                                             int regionEnd, int nestedLevels) {
    // Looks through an alias, so that aliased settings are recorded too, along with the refusal
    // that mappingLayout() gives them.
    if (!value.resolved().isMapping()) return;
    const auto entry =
        mappings_.insert_or_assign(path, Mapping{key.line, key.column, mappingLayout(path, key, value, regionEnd)})
            .first;
    const auto* block = std::get_if<Mapping::Block>(&entry->second.layout);
    // Only a block layout lists keys with lines of their own, so the walk stops at every other
    // layout. A top-level mapping `a` comes in with one nested level: `a` and `a.b` are recorded,
    // while `a.b.c` is not, because `a.b` is reached with zero levels left.
    if (nestedLevels < 1 || !block) return;

    const std::vector<Key> keys = block->keys;
    const auto pairs = value.writtenPairs();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        KeyPath nested = path;
        nested.push_back(keys[i].name.str());
        recordMapping(nested, keys[i], *pairs[i].value, regionEndOf(keys, i, regionEnd), nestedLevels - 1);
    }
}

// Gives the column where the value ends if a comment follows it on the key's line. For `size: 12
// # px` the value ends at offset 8 and the '#' stands at 10, so the answer is 8. The result counts
// characters, not bytes: in `é: 1 # x` the value ends at byte 5 but at column 4.
std::optional<int> ConfigYAMLIndex::Builder::lineCommentColumn(const yaml::Node& value, int keyLine) const {
    const std::string_view text = scanner_.body(keyLine);
    if (text.find('#') == std::string_view::npos) return std::nullopt;
    // The lines are views into the text, whose first byte the value's end offset counts from.
    const auto lineStart = static_cast<std::size_t>(text.data() - scanner_.text().data());
    // The value may end on another line than its key. The test against the line's start also keeps
    // the unsigned subtraction below from wrapping around.
    if (value.endOffset() < lineStart || value.endOffset() > lineStart + text.size()) return std::nullopt;
    const std::size_t offset = value.endOffset() - lineStart;
    const std::size_t comment = text.find_first_not_of(" \t", offset);
    // In YAML a '#' starts a comment only after white space, so one that directly follows the
    // value does not count.
    if (comment == std::string_view::npos || comment == offset || text[comment] != '#') return std::nullopt;
    return static_cast<int>(DeckLines::scalarCount(text.substr(0, offset)));
}

std::optional<int> ConfigYAMLIndex::Builder::lineOf(const yaml::Node* alias) const {
    if (!alias) return std::nullopt;
    if (const auto at = scanner_.findPosition(*alias)) return at->line;
    // For an alias the scanner cannot place, the parser's mark is used. Marks count lines from 1
    // and use 0 for no place, so one is taken off and the result is kept from going below zero.
    return std::max(static_cast<int>(alias->start().line) - 1, 0);
}

// Settings that are an alias, are read through one, or take keys through "<<" change along with
// what shares them.
void ConfigYAMLIndex::Builder::requireOwnKeys(const KeyPath& path, const Key& key, const yaml::Node& value) const {
    const std::string settings = "The '" + dottedPath(path) + "' settings (line " + lineNumber(key.line) + ")";
    if (value.isAlias()) {
        // The message names the line of the settings the alias refers to, since those are the
        // lines that would have to change.
        throw ConfigYAMLEditError::unsupportedLayout(
            settings + " are an alias of the ones at line " + lineNumber(lineOf(value.target()).value_or(0)) +
            "; write them out in buttons.yaml on your computer to change them.");
    }
    if (const auto readAt = readingAround(value)) {
        throw ConfigYAMLEditError::unsupportedLayout(
            settings + " are shared with line " + lineNumber(*readAt) +
            " through an anchor; change them in buttons.yaml on your computer.");
    }
    const auto merges = [](const yaml::Pair& pair) { return yaml::isMergeKey(*pair.key); };
    if (std::ranges::any_of(value.writtenPairs(), merges)) {
        throw ConfigYAMLEditError::unsupportedLayout(settings +
                                                     " take keys from elsewhere through '<<'; change them in "
                                                     "buttons.yaml on your computer.");
    }
}

// The layout never fails: a refusal is kept as `Unsupported` until an edit needs the mapping.
ConfigYAMLIndex::Mapping::Layout ConfigYAMLIndex::Builder::mappingLayout(const KeyPath& path, const Key& key,
                                                                         const yaml::Node& value, int regionEnd) const {
    try {
        const Position at = contentPosition(position(value, [&] { return "The '" + dottedPath(path) + "' value"; }));
        // Asked before the style is looked at, so shared settings in flow style are reported as
        // shared, not merely as flow.
        requireOwnKeys(path, key, value);
        const bool isEmpty = value.writtenPairs().empty();
        // `a: {}` on the key's line is an empty flow mapping, which can be told apart from one
        // with content. `a: {b: 1}`, and also a `{}` that starts on the line below the key, count
        // as plain flow.
        if (character(at) == U'{') {
            if (!isEmpty) return Mapping::Flow{at.line};
            if (at.line == key.line && scanner_.isEmptyFlowRemainder(at, U'}')) return Mapping::EmptyFlow{};
            return Mapping::Flow{at.line};
        }
        // Reached when no brace was found at the value's position, for instance with `a: &x` on
        // one line and its `{}` on the next: the position then stays at the anchor.
        if (isEmpty) {
            throw ConfigYAMLEditError::unsupportedLayout("The '" + dottedPath(path) + "' value at line " +
                                                         lineNumber(key.line) +
                                                         " is not written as {} or one key per line.");
        }
        // A refusal of any single key, such as two keys on one line, is caught below as well and
        // makes the whole mapping unsupported.
        return Mapping::Block{keyEntries(value, regionEnd, [&] { return "key of '" + dottedPath(path) + "'"; })};
    } catch (const ConfigYAMLEditError& error) {
        return Mapping::Unsupported{error.message};
    }
}

// Lists and items ------------------------------------------------------------------------------

void ConfigYAMLIndex::Builder::collection(const Parent& parent, const Key& key, const yaml::Node& value,
                                          int regionEnd) {
    const auto what = [&] { return listDescription(parent); };
    const auto elementWhat = [&] { return "An item in " + what(); };
    const auto sharedOrAliased = [&] {
        return ConfigYAMLEditError::unsupportedLayout(what() + " (line " + lineNumber(key.line) +
                                                      ") has items that share a line or use aliases.");
    };
    // A list written elsewhere and referred to by an alias is not this key's own lines.
    if (value.isAlias()) throw sharedOrAliased();
    if (!value.isSequence()) {
        throw ConfigYAMLEditError::unparseable(what() + " (line " + lineNumber(key.line) + ") is not a list.");
    }

    const Position listPosition = position(value, what);
    // A list whose anchor or tag ends its key's line starts on a later line.
    const auto start = scanner_.contentStart(listPosition);
    // When the list's text does not start on the line of its anchor or tag, the parser's style
    // decides: a block list with items must open with a dash. An empty list or a flow list written
    // that way gets no opening and ends in the last refusal below.
    const auto opening = start ? character(*start)
                         : value.collectionStyle() == yaml::CollectionStyle::Block && !value.items().empty()
                             ? std::optional<char32_t>(U'-')
                             : std::nullopt;
    // The list takes its place before its items are read, so a page's list comes before those of
    // its sections. Reading the items appends further lists and may move the vector's storage, so
    // the code below goes through `slot` and keeps no reference.
    const std::size_t slot = collections_.size();
    collections_.push_back(Collection{parent, key.line, key.column, false, {}, readingAround(value)});
    collectionSlots_.insert_or_assign(parent, slot);

    if (opening == U'-') {
        const auto nodes = value.items();
        std::vector<Element> elements;
        elements.reserve(nodes.size());
        for (const yaml::Node* node : nodes) {
            const Position at = position(*node, elementWhat);
            if (node->isAlias()) throw sharedOrAliased();
            if (!node->isMapping()) {
                throw ConfigYAMLEditError::unparseable(elementWhat() + " (line " + lineNumber(at.line) +
                                                       ") is not a set of keys.");
            }
            // Items must start on strictly rising lines, because an item is moved or removed as
            // whole lines.
            if (!elements.empty() && elements.back().position.line >= at.line) throw sharedOrAliased();
            const auto dash = scanner_.findDashColumn(at);
            elements.push_back({node, at, dash ? *dash : scanner_.dashColumn(at, elementWhat()),
                                character(contentPosition(at)) == U'{'});
        }

        std::vector<int> ownedStarts;
        ownedStarts.reserve(elements.size());
        // The first item's floor is the line after the list's key, so comments above the key never
        // go to an item. Later items stop at the line after the start of the item before.
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const int floor = i == 0 ? key.line + 1 : elements[i - 1].position.line + 1;
            ownedStarts.push_back(scanner_.ownedStart(elements[i].position.line, elements[i].dashColumn, floor));
        }
        collections_[slot].items.reserve(elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const Element& element = elements[i];
            const int end = i + 1 < elements.size()
                                ? ownedStarts[i + 1]
                                : scanner_.lastItemEnd(element.position.line, element.dashColumn, regionEnd);
            const ItemSlot at{static_cast<std::uint32_t>(slot), static_cast<std::uint32_t>(i)};
            Item item = makeItem(parent, at, element, {element.position.line, end}, {ownedStarts[i], end});
            // Stored only after makeItem() has registered it and everything below it, so the
            // duplicate search meets only items that are already in their lists.
            collections_[slot].items.push_back(std::move(item));
        }
    } else if (opening == U'[') {
        if (!value.items().empty()) {
            throw ConfigYAMLEditError::unsupportedLayout(what() + " (line " + lineNumber(key.line) +
                                                         ") is a flow-style list; write one item per line to edit it.");
        }
        // An empty list must open and close on its key's line, so that the key line alone holds
        // all of it.
        if (start->line != key.line || !scanner_.isEmptyFlowRemainder(*start, U']')) {
            throw ConfigYAMLEditError::unsupportedLayout(
                what() + " (line " + lineNumber(key.line) +
                ") is an empty list that is not written as [] on its key line.");
        }
        // The brackets stand on the key's line, while insertionLine() answers the line below it.
        // An edit that adds the first item has to check this flag and deal with the brackets too.
        collections_[slot].isEmptyFlow = true;
    } else {
        throw ConfigYAMLEditError::unsupportedLayout(what() + " (line " + lineNumber(key.line) +
                                                     ") does not start with a '- ' item.");
    }
}

// The list an item stands in decides its kind. Elements of the pages list are pages; in a page's
// list an element with a `group` key is a section and any other a button. In a section's list
// `group` is not looked for, so every element there is a button.
ConfigYAMLIndex::Item ConfigYAMLIndex::Builder::makeItem(const Parent& parent, ItemSlot slot, const Element& element,
                                                         LineRange range, LineRange ownedRange) {
    const yaml::Node& mapping = *element.mapping;
    const int line = element.position.line;

    if (parent.kind == Parent::Kind::pages) {
        std::string id = requiredID(mapping, [&] { return "The page at line " + lineNumber(line); });
        // Built from `id` before the next statement moves the string away; the section branch
        // keeps the same order.
        std::optional<Parent> children = Parent::page(id);
        ItemPlace place{EditItemKind::page, std::move(id), contentPosition(element.position).column,
                        element.isFlow,     &mapping,      std::nullopt,
                        std::move(children)};
        return registerItem(std::move(place), parent, slot, element, range, ownedRange);
    }

    const yaml::Node* group = parent.kind == Parent::Kind::page ? writtenValue(mapping, "group") : nullptr;
    if (group) {
        const auto label = [&] { return "The section at line " + lineNumber(line); };
        if (!group->isMapping()) {
            throw ConfigYAMLEditError::unparseable(label() + " on page '" + parent.id + "' has no keys under group.");
        }
        const Position groupPosition = position(*group, label);
        std::string id = requiredID(*group, label);
        std::optional<int> keyRegionEnd;
        if (!element.isFlow) {
            const std::vector<Key> keys =
                keyEntries(mapping, range.upperBound, [&] { return "key of the section at line " + lineNumber(line); });
            const auto groupKey = std::ranges::find(keys, "group", &Key::name);
            keyRegionEnd = regionEndOf(keys, static_cast<std::size_t>(groupKey - keys.begin()), range.upperBound);
        }
        // Flow style on either level is enough: the section's keys then have no lines of their
        // own.
        const bool isFlow = element.isFlow || character(contentPosition(groupPosition)) == U'{';
        std::optional<Parent> children = Parent::section(id);
        ItemPlace place{EditItemKind::section, std::move(id),      contentPosition(groupPosition).column, isFlow, group,
                        keyRegionEnd,          std::move(children)};
        return registerItem(std::move(place), parent, slot, element, range, ownedRange);
    }

    std::string id = requiredID(mapping, [&] { return "The button at line " + lineNumber(line); });
    ItemPlace place{EditItemKind::button, std::move(id), contentPosition(element.position).column,
                    element.isFlow,       &mapping,      std::nullopt,
                    std::nullopt};
    return registerItem(std::move(place), parent, slot, element, range, ownedRange);
}

// Children are registered before their item, so a duplicate among a page's buttons is
// reported before a duplicate id of the page itself.
ConfigYAMLIndex::Item ConfigYAMLIndex::Builder::registerItem(ItemPlace place, const Parent& parent, ItemSlot slot,
                                                             const Element& element, LineRange range,
                                                             LineRange ownedRange) {
    const int line = element.position.line;
    const auto kindText = [&] { return std::string(codec::rawText(place.kind)); };
    std::vector<Key> keys;

    if (place.isFlow) {
        // A flow item keeps an empty key list, and an empty `buttons` list inside it is checked
        // but not recorded as a collection. Looking up that item's list later gives null.
        if (place.childParent) requireEmptyFlowChildren(*place.mapping, line);
    } else {
        keys = keyEntries(*place.mapping, place.keyRegionEnd.value_or(range.upperBound),
                          [&] { return "key of the " + kindText() + " '" + place.id + "'"; });
        // The buttons are read here, before the item's own ID is checked. Their region ends at the
        // item's next key or, for a section, no later than where the keys under `group` end.
        if (place.childParent) {
            const auto buttons = std::ranges::find(keys, "buttons", &Key::name);
            if (buttons == keys.end()) {
                throw ConfigYAMLEditError::unparseable("The " + kindText() + " '" + place.id + "' (line " +
                                                       lineNumber(line) + ") has no buttons list.");
            }
            const auto at = static_cast<std::size_t>(buttons - keys.begin());
            collection(*place.childParent, *buttons, *place.mapping->writtenPairs()[at].value,
                       regionEndOf(keys, at, place.keyRegionEnd.value_or(range.upperBound)));
        }
    }

    // Every item registered so far is in its list: an item joins its list once registered.
    ItemPlaces& places = itemSlots_[static_cast<std::size_t>(place.kind)];
    const auto idAt = [&](ItemSlot at) -> std::string_view { return collections_[at.collection].items[at.index].id; };
    // Searches only items of the same kind, wherever in the deck they stand. The slot being
    // registered points past the end of its list until the caller stores the item, so it must be
    // added after this search.
    if (const auto existing = places.find(place.id, idAt)) {
        const Item& first = collections_[existing->collection].items[existing->index];
        throw ConfigYAMLEditError::unsupportedLayout("The " + kindText() + " ID '" + place.id +
                                                     "' appears more than once (lines " + lineNumber(first.firstLine) +
                                                     " and " + lineNumber(line) + ").");
    }
    places.add(place.id, slot);
    // A block mapping's keys line up with its first key, also where an anchor or tag stands
    // before it on the dash line or the mapping starts on the next line.
    const int keyColumn = keys.empty() ? place.keyColumn : keys.front().column;
    // The first question concerns the mapping that holds the item's keys, which for a section is
    // the one under `group`. The other two concern the whole list element, because that is what a
    // move or a removal takes along.
    Item::Sharing sharing{readingAround(*place.mapping), readingInside(*element.mapping),
                          readingOutside(*element.mapping)};
    return Item{place.kind, std::move(place.id), parent,          static_cast<int>(slot.index),
                line,       element.dashColumn,  keyColumn,       place.isFlow,
                range,      ownedRange,          std::move(keys), sharing};
}

template <class Describe>
std::string ConfigYAMLIndex::Builder::requiredID(const yaml::Node& mapping, Describe describe) const {
    const yaml::Node* id = writtenValue(mapping, "id");
    // An ID written as an alias is read through to the scalar it refers to. An ID that is empty or
    // not a scalar counts as missing.
    if (id) id = &id->resolved();
    if (!id || !id->isScalar() || id->scalar().empty())
        throw ConfigYAMLEditError::unparseable(describe() + " has no id.");
    return std::string(id->scalar());
}

// Items within a flow-style parent would have no lines of their own, so only an empty list is
// accepted. A missing list is a different error: the deck is then not readable as one.
void ConfigYAMLIndex::Builder::requireEmptyFlowChildren(const yaml::Node& mapping, int line) const {
    const yaml::Node* buttons = writtenValue(mapping, "buttons");
    if (!buttons) {
        throw ConfigYAMLEditError::unparseable("The item at line " + lineNumber(line) + " has no buttons list.");
    }
    if (!buttons->isSequence() || !buttons->items().empty()) {
        throw ConfigYAMLEditError::unsupportedLayout("The flow-style item at line " + lineNumber(line) +
                                                     " holds buttons; write it one key per line to edit it.");
    }
}

// Index ----------------------------------------------------------------------------------------

std::expected<ConfigYAMLIndex, ConfigYAMLEditError> ConfigYAMLIndex::build(std::string_view text) {
    return build(std::make_shared<const std::string>(text));
}

std::expected<ConfigYAMLIndex, ConfigYAMLEditError> ConfigYAMLIndex::build(std::shared_ptr<const std::string> text) {
    auto document = yaml::parse(*text);
    if (!document) return std::unexpected(ConfigYAMLEditError::unparseable(document.error().describe()));
    const yaml::Node& root = (*document)->root();
    // Tested here, because the empty scalar would otherwise be refused as a deck without top-level
    // keys.
    if (holdsNoDocument(root)) return std::unexpected(ConfigYAMLEditError::unparseable("The document is empty."));
    // `document` owns the tree and lives until this call has returned, so `root` stays valid for
    // the whole build.
    return build(std::move(text), root);
}

// `root` must have been parsed from exactly this text: its marks and byte offsets are looked up in
// the text without being checked against it.
std::expected<ConfigYAMLIndex, ConfigYAMLEditError> ConfigYAMLIndex::build(std::string_view text,
                                                                           const yaml::Node& root) {
    return build(std::make_shared<const std::string>(text), root);
}

std::expected<ConfigYAMLIndex, ConfigYAMLEditError> ConfigYAMLIndex::build(const DeckText& text,
                                                                           const yaml::Node& root) {
    return build(text.contiguous(), root);
}

std::expected<ConfigYAMLIndex, ConfigYAMLEditError> ConfigYAMLIndex::build(std::shared_ptr<const std::string> text,
                                                                           const yaml::Node& root) {
    // Line starts are stored as 32-bit offsets, which cannot reach every position of a larger
    // text.
    if (text->size() > maxTextSize) {
        return std::unexpected(ConfigYAMLEditError::unsupportedLayout(
            "The deck is 4 GiB or larger; shorten it in buttons.yaml on your computer to edit it."));
    }
    try {
        ConfigYAMLIndex index;
        // The builder reads a view of the string that `text` owns. Moving the shared pointer below
        // leaves the characters where they are, so the view holds until the builder is gone.
        Builder builder(*text);
        builder.build(root, index);
        // The scanner found where the lines start already: the text takes that.
        index.text_ = DeckText(std::move(text), builder.takeLineStarts());
        return index;
    } catch (const ConfigYAMLEditError& error) {
        // Only the editor's own refusals become a result; any other exception, such as a failed
        // allocation, passes on to the caller.
        return std::unexpected(error);
    }
}

// Swaps in the joined form of the text only if it was made from the very text this index holds.
// The recorded ranges are not touched, so the joined text has to split into the same lines. A
// false answer leaves the index unchanged.
bool ConfigYAMLIndex::adoptJoined(const DeckText::Joined& joined) {
    if (!text_.isSameAs(joined.from())) return false;
    text_ = joined.text();
    return true;
}

std::vector<std::string> ConfigYAMLIndex::lines(std::string_view text) { return DeckLines::split(text); }

std::string_view ConfigYAMLIndex::lineBody(int line) const {
    return DeckLines::body(this->line(line), static_cast<std::size_t>(line));
}

bool ConfigYAMLIndex::operator==(const ConfigYAMLIndex& other) const {
    // Texts split alike have the same lines.
    return text_ == other.text_ && topLevelKeys_ == other.topLevelKeys_ && collections_ == other.collections_ &&
           collectionSlots_ == other.collectionSlots_ && sameItemSlots(other) && mappings_ == other.mappings_ &&
           holdsAliases_ == other.holdsAliases_;
}

// Compares the tables by content, since equal indexes may have filled them in a different order.
// The sizes match and each ID of one table has the same slot in the other, so neither holds an
// entry the other lacks.
bool ConfigYAMLIndex::sameItemSlots(const ConfigYAMLIndex& other) const {
    for (std::size_t kind = 0; kind < itemSlots_.size(); ++kind) {
        if (itemSlots_[kind].size() != other.itemSlots_[kind].size()) return false;
        bool same = true;
        itemSlots_[kind].forEach([&](ItemSlot slot) {
            // forEach() is not stopped early, but once `same` is false the remaining slots are no
            // longer looked up.
            same = same && other.itemSlots_[kind].find(idAt(slot), [&](ItemSlot at) { return other.idAt(at); }) == slot;
        });
        if (!same) return false;
    }
    return true;
}

// A null answer means that no list was recorded for this parent: the page or section does not
// exist, or it is written in flow style.
const ConfigYAMLIndex::Collection* ConfigYAMLIndex::collection(const Parent& parent) const {
    if (parent.kind == Parent::Kind::pages) return &pages();
    const auto found = collectionSlots_.find(parent);
    return found == collectionSlots_.end() ? nullptr : &collections_[found->second];
}

// The pointer leads into the index's own lists, so it must not be kept after the index is replaced
// or rebuilt.
const ConfigYAMLIndex::Item* ConfigYAMLIndex::item(EditItemKind kind, std::string_view id) const {
    const auto kindIndex = static_cast<std::size_t>(kind);
    if (kindIndex >= itemSlots_.size()) return nullptr;  // chrome rows are never items
    const auto found = itemSlots_[kindIndex].find(id, [this](ItemSlot slot) { return idAt(slot); });
    if (!found) return nullptr;
    return &collections_[found->collection].items[found->index];
}

const ConfigYAMLIndex::TopLevelKey* ConfigYAMLIndex::topLevelKey(std::string_view name) const {
    const auto found = std::ranges::find(topLevelKeys_, name, &TopLevelKey::name);
    return found == topLevelKeys_.end() ? nullptr : &*found;
}

// Null covers a path that is missing, whose value is not a mapping, or that lies deeper than the
// recorded levels. A mapping that cannot be edited is not null: its layout carries the reason.
const ConfigYAMLIndex::Mapping* ConfigYAMLIndex::mapping(const KeyPath& path) const {
    const auto found = mappings_.find(path);
    return found == mappings_.end() ? nullptr : &found->second;
}

// A flow item lists no keys, so for such an item null does not mean that the field is absent.
const ConfigYAMLIndex::Key* ConfigYAMLIndex::Item::key(std::string_view name) const {
    const auto found = std::ranges::find(keys, name, &Key::name);
    return found == keys.end() ? nullptr : &*found;
}

std::optional<int> ConfigYAMLIndex::Collection::insertionLine(std::int64_t index) const {
    const auto count = static_cast<std::int64_t>(items.size());
    if (index < 0 || index > count) return std::nullopt;
    if (index < count) return items[static_cast<std::size_t>(index)].ownedRange.lowerBound;
    if (count > 0) return items.back().range.upperBound;
    return keyLine + 1;
}

}  // namespace corvane
