#pragma once

#include "core/deckedit/ConfigYAMLEditError.h"
#include "core/deckedit/DeckText.h"
#include "core/deckedit/ItemPlaces.h"
#include "core/deckedit/ItemSpan.h"
#include "core/deckedit/KeyName.h"
#include "core/deckedit/LineRange.h"
#include "core/deckedit/OptionalIndex.h"
#include "core/editing/EditItemKind.h"
#include "core/yaml/Document.h"
#include "core/yaml/Node.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace corvane {

struct SplicedPages;
struct SplicedButtons;
using Spliced = std::variant<SplicedPages, SplicedButtons>;

namespace index_splicing {
struct NewLines;
}

// The map the deck editor works from: where every top-level key, page, section, button and
// settings mapping of the deck text sits, with the comment and blank lines each one owns.
//
// Lines are 0-based indexes into the text split at line feeds (`line`); columns count Unicode
// scalars from 0 (line 0 not counting a byte-order mark, see `lineBody`); line ranges are
// half-open. Building the index is also the editor's gate: a layout the editor cannot change
// safely fails the build with a ConfigYAMLEditError that names the line. An index is an
// immutable value, built once per version of the text.
class ConfigYAMLIndex {
public:
    // A key of the top-level mapping. `range` runs from its line to the next key's owned lines;
    // `ownedRange` also covers the blank lines and comments directly above it.
    struct TopLevelKey {
        std::string name;
        int line = 0;
        LineRange range;
        LineRange ownedRange;

        bool operator==(const TopLevelKey&) const = default;
    };

    // A key of an item or settings mapping. `range` runs from its line to the end of its
    // value, trailing blank and comment lines left out. A deck holds several per button: a
    // key takes 40 bytes.
    struct Key {
        KeyName name;
        int line = 0;
        int column = 0;
        LineRange range;
        // Where the comment at the end of the key's line starts (the spaces before it
        // included), when the value ends on that line.
        OptionalIndex lineCommentColumn{};
        // The line of an alias elsewhere that reads the key's value (or a node inside it).
        OptionalIndex readAt{};

        bool operator==(const Key&) const = default;
    };

    // The list that holds an item: the top-level pages list, or the buttons list of a page
    // or a section. Compared by case and id.
    struct Parent {
        enum class Kind { page, section, pages };

        Kind kind = Kind::pages;
        std::string id;

        static Parent page(std::string id) { return {Kind::page, std::move(id)}; }
        static Parent section(std::string id) { return {Kind::section, std::move(id)}; }
        static Parent pages() { return {Kind::pages, {}}; }

        bool operator==(const Parent&) const = default;
    };

    // "The pages list", "The buttons of page 'p'", "The buttons of section 's'".
    static std::string listDescription(const Parent& parent);

    struct ParentHash {
        std::size_t operator()(const Parent& parent) const {
            return std::hash<std::string>{}(parent.id) * 3 + static_cast<std::size_t>(parent.kind);
        }
    };

    // A page, section or button (chrome rows are never items).
    struct Item {
        EditItemKind kind = EditItemKind::page;
        // The "id" value; for a section, the "id" inside its "group" mapping.
        std::string id;
        Parent parent;
        // Its place in the parent list, from 0.
        int index = 0;
        // The line that carries its "- ".
        int firstLine = 0;
        int dashColumn = 0;
        // Where the item's mapping starts (first key or opening brace); for a section, where
        // the value of its "group" key starts.
        int keyColumn = 0;
        // The mapping that holds its keys is written in braces (for a section: the list entry
        // or its "group" mapping).
        bool isFlow = false;
        LineRange range;
        LineRange ownedRange;
        // Its mapping's keys in document order (for a section, its "group" mapping's); empty
        // when `isFlow`.
        std::vector<Key> keys;

        // How the item takes part in the text's anchors and aliases: the lines of the aliases
        // concerned, none in a deck without aliases.
        struct Sharing {
            // An alias reads the mapping that holds the item's keys, or a node around it.
            OptionalIndex keysReadAt;
            // An alias outside the item reads a node inside it.
            OptionalIndex insideReadAt;
            // An alias inside the item reads a node outside it.
            OptionalIndex readsAt;

            bool operator==(const Sharing&) const = default;
        };
        Sharing sharing{};

        bool operator==(const Item&) const = default;

        const Key* key(std::string_view name) const;
    };

    // A list the editor inserts into.
    struct Collection {
        Parent parent;
        // The "pages" or "buttons" key whose value the list is.
        int keyLine = 0;
        int keyColumn = 0;
        // Written as "[]" on its key line.
        bool isEmptyFlow = false;
        std::vector<Item> items;
        // The line of an alias that reads the list or a node around it.
        OptionalIndex readAt{};

        bool operator==(const Collection&) const = default;

        // The line before which an item inserted at `index` starts: above the comments of
        // the item now at `index`, after the last item's range, or below the key of an empty
        // list. None for an index outside 0 through the item count.
        std::optional<int> insertionLine(std::int64_t index) const;
    };

    // The layout of a settings mapping (the value of a top-level key, or one level below).
    struct Mapping {
        struct Block {
            std::vector<Key> keys;
            bool operator==(const Block&) const = default;
        };
        struct Flow {
            // The line of the opening brace.
            int line = 0;
            bool operator==(const Flow&) const = default;
        };
        struct Unsupported {
            // The refusal, kept until an edit needs the mapping.
            std::string message;
            bool operator==(const Unsupported&) const = default;
        };
        struct EmptyFlow {
            bool operator==(const EmptyFlow&) const = default;
        };
        using Layout = std::variant<Block, Flow, Unsupported, EmptyFlow>;

        int keyLine = 0;
        int keyColumn = 0;
        Layout layout;

        bool operator==(const Mapping&) const = default;
    };

    using KeyPath = std::vector<std::string>;

    // Parses the text with the YAML layer and indexes it. A parse failure is `unparseable`
    // with the YAML layer's description; a text without a document is `unparseable` with
    // "The document is empty.".
    static std::expected<ConfigYAMLIndex, ConfigYAMLEditError> build(std::string_view text);
    // The same, keeping `text` as the indexed text without copying it.
    static std::expected<ConfigYAMLIndex, ConfigYAMLEditError> build(std::shared_ptr<const std::string> text);
    // Indexes a text whose root node the caller already parsed from that same text.
    static std::expected<ConfigYAMLIndex, ConfigYAMLEditError> build(std::string_view text, const yaml::Node& root);
    static std::expected<ConfigYAMLIndex, ConfigYAMLEditError> build(std::shared_ptr<const std::string> text,
                                                                     const yaml::Node& root);
    // The same for a text in pieces, which the build reads in one piece (a copy, unless it is
    // one buffer whole).
    static std::expected<ConfigYAMLIndex, ConfigYAMLEditError> build(const DeckText& text, const yaml::Node& root);

    // Makes this the index of `text`, a version of the indexed text changed only inside the
    // pages list, from what it holds and a parse of the pages around the change alone: it then
    // equals what build(text) gives. Where only a full build can tell, the index stays as it
    // was and the result is none: a text with aliases or a byte-order mark, a change that
    // touches the pages list's key line or what follows the list, a change that makes the
    // pages around it read otherwise, a layout the index refuses, an id the changed pages
    // share with others. A change inside one buttons list is followed by reading only the
    // buttons around it again, where that reads as the whole text does. The bytes both texts
    // hold in the same buffers are not read: following an edit's text reads what it changed.
    std::optional<Spliced> splice(DeckText text);

    // The indexed text.
    const DeckText& text() const { return text_; }
    // Makes the joined text the indexed text where the indexed text is still the one it was
    // joined from: the same bytes, so the index holds for it as it is. False, and nothing
    // changes, where the indexed text is another one by now.
    bool adoptJoined(const DeckText::Joined& joined);

    // The text split at each line feed, empty pieces kept.
    static std::vector<std::string> lines(std::string_view text);

    // The number of lines of the indexed text: its line feeds and one.
    int lineCount() const { return text_.lineCount(); }
    // Line `line` of the indexed text, without its line feed: a view into the index's own copy
    // of the text, valid as long as the index or a copy of it lives.
    std::string_view line(int line) const { return text_.line(line); }
    // Line `line` as columns count it: line 0 without a leading byte-order mark.
    std::string_view lineBody(int line) const;

    const std::vector<TopLevelKey>& topLevelKeys() const { return topLevelKeys_; }
    // The first key of the top-level mapping with that name.
    const TopLevelKey* topLevelKey(std::string_view name) const;

    // The top-level pages list.
    const Collection& pages() const { return collections_.front(); }
    // Every list the build indexed, the pages list first: the buttons list of every page and
    // section not written in braces (a flow page or section has none: its list is empty).
    // Every page, section and button is an item of exactly one of them.
    const std::vector<Collection>& collections() const { return collections_; }
    // The list of that parent; none for a flow page or section, or an id no item has.
    const Collection* collection(const Parent& parent) const;
    // The page, section or button with that id (ids are unique per kind in the whole deck).
    const Item* item(EditItemKind kind, std::string_view id) const;

    // The layout of every mapping value of a top-level key and of every mapping value directly
    // inside such a block, by key path from the top level down (e.g. {"dock"}).
    const std::map<KeyPath, Mapping>& mappings() const { return mappings_; }
    const Mapping* mapping(const KeyPath& path) const;

    // Equal indexes describe texts of the same lines alike.
    bool operator==(const ConfigYAMLIndex& other) const;

private:
    class Builder;

    // The largest text the index takes: where lines start is kept in 32 bits.
    static constexpr std::size_t maxTextSize = DeckText::maxSize;

    // Where an item is kept: its collection and its place in that collection's items.
    using ItemSlot = ItemPlaces::Place;

    ConfigYAMLIndex() = default;

    // The part of one list that a change makes the index read again, and the lines around it
    // (see ConfigYAMLIndexSplice.cpp).
    struct ListChange;

    // The first nested list of the pages from `page` on, in build order; the number of lists
    // when none of those pages has one.
    std::size_t firstCollectionFrom(std::size_t page) const;
    // The buttons a change inside one buttons list makes the index read again: none where the
    // change does not lie inside one, between its key line and a button it leaves as it was.
    std::optional<ListChange> buttonsChange(const index_splicing::NewLines& changed) const;
    // The pages a change inside the pages list makes the index read again.
    ListChange pagesChange(const index_splicing::NewLines& changed) const;
    // Reads the part of the list that `change` names again, from a small document, and makes
    // this the index of `text` where that reads as the whole text does; none where only reading
    // more can tell, and the index is then as it was.
    std::optional<Spliced> reread(const index_splicing::NewLines& changed, const ListChange& change);
    // Both indexes keep the items of each id at the same places.
    bool sameItemSlots(const ConfigYAMLIndex& other) const;
    // The id of the item kept at `slot`.
    std::string_view idAt(ItemSlot slot) const { return collections_[slot.collection].items[slot.index].id; }

    // The text, which knows where its lines start: a change of the text keeps the pieces
    // (and their lines) it left alone.
    DeckText text_;
    std::vector<TopLevelKey> topLevelKeys_;
    std::vector<Collection> collections_;
    std::unordered_map<Parent, std::size_t, ParentHash> collectionSlots_;
    // Pages, sections and buttons, by kind.
    std::array<ItemPlaces, 3> itemSlots_;
    std::map<KeyPath, Mapping> mappings_;
    // An alias stands somewhere in the text.
    bool holdsAliases_ = false;
};

// What following a changed text re-read (ConfigYAMLIndex::splice): the pages of the new text
// from `replaced.begin` on, as many as `pages` holds, in place of the pages `replaced` of the
// old one, with the nodes they were read from. The nodes belong to `document`.
struct SplicedPages {
    ItemSpan replaced;
    std::vector<const yaml::Node*> pages;
    yaml::DocumentPtr document;
};

// What following a change inside one buttons list re-read: the entries of the new text from
// `replaced.begin` on, as many as `buttons` holds, in place of the entries `replaced` of the old
// one, in the buttons list of page `page` or, when `section` is set, of the section that is
// entry `section` of that page's list. The nodes belong to `document`.
struct SplicedButtons {
    std::size_t page = 0;
    std::optional<std::size_t> section;
    ItemSpan replaced;
    std::vector<const yaml::Node*> buttons;
    yaml::DocumentPtr document;
};

}  // namespace corvane
