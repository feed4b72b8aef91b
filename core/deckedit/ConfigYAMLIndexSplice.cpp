// Following a change of the deck text in its index without building it again: the lines the
// change replaced are found by comparing the two texts, the items of one list around them (the
// buttons of one buttons list where the change lies inside one, else the pages) are read again
// from a small document, and the rest of the index is kept, its lines moved by the number of
// lines the change added or removed.
//
// What an item's entry in the index holds depends on its own lines and on the lines between the
// dash lines of the items before and after it (the comments it owns, where its range ends). So
// the items read again are those whose dash line lies right before the change up to the first
// one at or after its end, or up to the item before that one when a line between the change and
// its dash line keeps the comments it owns from reaching into the change. Around them stand the
// context they need: the item before them ("head") and the one after them ("tail"), which the
// change leaves as they were. Of the head only a stand-in is read, of the tail only its dash
// line: an item's entry does not depend on the lines of the item before it above the comments
// it owns, nor on the lines after its range; and a YAML parser reads the same from the text
// after the tail's dash line, which is unchanged, once it reads that line as the same item.
//
// The small document puts the items' lines in the context they have in the text: the pages
// list's key line and, for a buttons list, the page's own lines from its dash line to its
// buttons key line and, for a section's list, the section's from its dash line to its buttons
// key line. Those lines lie above the change and read as they do in the text, at the same
// columns. A buttons list must have its tail: then the list, its page and section end where they
// did, moved by the lines the change added or removed. The pages list may end with the change:
// then the small document runs to the key after the list, or to the end of the text.

#include "core/deckedit/ConfigYAMLIndex.h"

#include "core/deckedit/internal/IndexSplicing.h"
#include "core/yaml/Parser.h"
#include "core/yaml/UTF8.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace corvane {

struct ConfigYAMLIndex::ListChange {
    // The list read again in part: the pages list, or the buttons list of page `page` (whose
    // own list is at `pageListSlot`), or of the section at entry `section` of that list.
    std::size_t listSlot = 0;
    std::optional<std::size_t> page;
    std::size_t pageListSlot = 0;
    std::optional<std::size_t> section;
    // The items read again; the one after them, where the list has one, is the tail.
    ItemSpan items;
    // The nested lists of those items, which are read again with them.
    ItemSpan nested;
    // The lines above the list that the small document holds after the pages list's key line:
    // the page's own lines down to its buttons key line, then the section's.
    LineRange pageContext;
    LineRange sectionContext;
};

// The first nested list of the pages from `page` on, in build order; the number of lists when
// none of them has one.
std::size_t ConfigYAMLIndex::firstCollectionFrom(std::size_t page) const {
    const std::vector<Item>& pageItems = pages().items;
    for (; page < pageItems.size(); ++page) {
        const auto found = collectionSlots_.find(Parent::page(pageItems[page].id));
        if (found != collectionSlots_.end()) return found->second;
    }
    return collections_.size();
}

std::optional<Spliced> ConfigYAMLIndex::splice(DeckText text) {
    using namespace index_splicing;
    if (holdsAliases_ || collections_.empty() || pages().isEmptyFlow || pages().items.empty()) return std::nullopt;
    if (UTF8::byteOrderMarkLength(line(0)) > 0) return std::nullopt;
    const std::size_t common = text_.commonPrefix(text);
    if (common == text.size() && common == text_.size()) return std::nullopt;
    const auto pagesKey = std::ranges::find(topLevelKeys_, "pages", &TopLevelKey::name);
    if (pagesKey == topLevelKeys_.end()) return std::nullopt;
    const auto nextKey = std::next(pagesKey);

    const NewLines changed = newLines(text_, text, common);
    const LineSplice splice = changed.splice;
    // Only changes inside the pages list, not touching its key line or the next top-level key.
    if (splice.first <= pagesKey->line) return std::nullopt;
    if (nextKey != topLevelKeys_.end() && splice.oldEnd > nextKey->line) return std::nullopt;
    // A settings mapping the index refuses keeps its refusal, whose sentence names its line.
    const auto refusedBelow = [&](const auto& entry) {
        return entry.second.keyLine > pagesKey->line &&
               std::holds_alternative<Mapping::Unsupported>(entry.second.layout);
    };
    if (splice.delta() != 0 && std::ranges::any_of(mappings_, refusedBelow)) return std::nullopt;
    if (const std::optional<ListChange> buttons = buttonsChange(changed)) {
        if (auto spliced = reread(changed, *buttons)) return spliced;
    }
    return reread(changed, pagesChange(changed));
}

std::optional<ConfigYAMLIndex::ListChange> ConfigYAMLIndex::buttonsChange(
    const index_splicing::NewLines& changed) const {
    using namespace index_splicing;
    const LineSplice splice = changed.splice;
    // The page and the list that hold the change.
    const std::size_t pagesAbove = dashLinesAbove(pages().items, splice.first);
    if (pagesAbove == 0) return std::nullopt;
    ListChange change;
    change.page = pagesAbove - 1;
    const Item& page = pages().items[*change.page];
    const auto pageList = collectionSlots_.find(Parent::page(page.id));
    if (page.isFlow || pageList == collectionSlots_.end()) return std::nullopt;
    const int pageKeyLine = collections_[pageList->second].keyLine;
    if (splice.first <= pageKeyLine || pageKeyLine == page.firstLine) return std::nullopt;
    change.pageListSlot = pageList->second;
    change.listSlot = pageList->second;
    change.pageContext = {page.firstLine, pageKeyLine + 1};
    const std::vector<Item>& entries = collections_[change.pageListSlot].items;
    if (const std::size_t entriesAbove = dashLinesAbove(entries, splice.first); entriesAbove > 0) {
        const Item& entry = entries[entriesAbove - 1];
        const auto sectionList = entry.kind == EditItemKind::section ? collectionSlots_.find(Parent::section(entry.id))
                                                                     : collectionSlots_.end();
        if (sectionList != collectionSlots_.end() && splice.first > collections_[sectionList->second].keyLine) {
            const int sectionKeyLine = collections_[sectionList->second].keyLine;
            if (sectionKeyLine == entry.firstLine) return std::nullopt;
            change.listSlot = sectionList->second;
            change.section = entriesAbove - 1;
            change.sectionContext = {entry.firstLine, sectionKeyLine + 1};
        }
    }

    // The buttons read again: from the one whose dash line lies right before the change up to
    // the first one after it, which is the tail.
    const std::vector<Item>& items = collections_[change.listSlot].items;
    const std::size_t above = dashLinesAbove(items, splice.first);
    std::size_t end = dashLinesAbove(items, splice.oldEnd);
    // The first button after the change is read again too where the comments it owns may reach
    // into the change: unless a line after the change ends them, or the line above the lines
    // after the change ends them before and after it.
    if (end < items.size() && !endsOwnedLines(*this, splice.oldEnd, items[end].firstLine) &&
        !(endsOwnedLines(line(splice.oldEnd - 1)) && endsOwnedLines(changed.line(splice.newEnd - 1)))) {
        ++end;
    }
    if (end >= items.size()) return std::nullopt;
    change.items = {above > 0 ? above - 1 : 0, end};
    // Sections hold lists of their own: those are for the pages to read again.
    for (std::size_t i = change.items.begin; i < change.items.end; ++i) {
        if (items[i].kind != EditItemKind::button) return std::nullopt;
    }
    // A buttons list holds no nested lists: the lists after it stay where they are in the index.
    change.nested = {change.listSlot + 1, change.listSlot + 1};
    return change;
}

ConfigYAMLIndex::ListChange ConfigYAMLIndex::pagesChange(const index_splicing::NewLines& changed) const {
    using namespace index_splicing;
    const LineSplice splice = changed.splice;
    const std::vector<Item>& items = pages().items;
    const std::size_t above = dashLinesAbove(items, splice.first);
    // The first page at or after the change's end is read again unless a line of its
    // predecessor, after the change, keeps the comments and blank lines it owns from reaching
    // into the change: then it only follows as context.
    const std::size_t nextPage = dashLinesAbove(items, splice.oldEnd);
    const bool nextPageKept =
        nextPage < items.size() && endsOwnedLines(*this, splice.oldEnd, items[nextPage].firstLine);
    ListChange change;
    // Empty where the change lies above the first page and the lines it owns.
    change.items = {above > 0 ? above - 1 : 0, nextPageKept ? nextPage : std::min(nextPage + 1, items.size())};
    change.nested = {firstCollectionFrom(change.items.begin), firstCollectionFrom(change.items.end)};
    return change;
}

std::optional<Spliced> ConfigYAMLIndex::reread(const index_splicing::NewLines& changed, const ListChange& change) {
    using namespace index_splicing;
    const LineSplice splice = changed.splice;
    const int delta = splice.delta();
    const auto pagesKey = std::ranges::find(topLevelKeys_, "pages", &TopLevelKey::name);
    const auto nextKey = std::next(pagesKey);
    const bool listEndsText = nextKey == topLevelKeys_.end();
    const Collection& list = collections_[change.listSlot];
    const std::vector<Item>& items = list.items;
    const ItemSpan span = change.items;
    const std::optional<std::size_t> head = span.begin > 0 ? std::optional(span.begin - 1) : std::nullopt;
    const std::optional<std::size_t> tail = span.end < items.size() ? std::optional(span.end) : std::nullopt;

    // The small document: the context, the head's stand-in in place of the line above the lines
    // the first item read again owns, the text's lines from there up to the tail's dash line and
    // the tail's stand-in there; without a tail, up to the key after the list (which shows where
    // the list ends) or the end of the text. The head's stand-in leaves the first item read again
    // owning what it owns in the text; the tail's, at the tail's place, ends the last item read
    // again where the tail's lines do.
    const int start = head ? items[span.begin].ownedRange.lowerBound - 1 : list.keyLine + 1;
    const int tailLine = tail ? items[*tail].firstLine + delta : 0;
    const int end = tail ? tailLine : !listEndsText ? nextKey->line + delta + 1 : changed.count();
    std::string small(line(pagesKey->line));
    int contextLines = 1;
    const auto addLines = [&](int from, int to) {
        for (int at = from; at < to; ++at) {
            small += '\n';
            small += changed.line(at);
        }
    };
    for (const LineRange& context : {change.pageContext, change.sectionContext}) {
        addLines(context.lowerBound, context.upperBound);
        contextLines += context.count();
    }
    if (head) {
        small += '\n';
        small += standIn(items[*head]);
    }
    addLines(head ? start + 1 : start, end);
    if (tail) {
        small += '\n';
        small += standIn(items[*tail]);
    }
    // Lines taken up to the text's end end as the text does: a line break more would be one
    // more line of the text block that ends the text where that keeps its final lines ("|+").
    if (tail || !listEndsText) small += '\n';
    // Line l of the small document from `contextLines` on is line l + offset of the text.
    const int offset = start - contextLines;

    auto document = yaml::parse(small);
    if (!document) return std::nullopt;
    auto reread = build(small, (*document)->root());
    if (!reread || reread->holdsAliases_) return std::nullopt;
    const Collection* rereadList = reread->collection(list.parent);
    if (!rereadList) return std::nullopt;
    const std::vector<Item>& rereadItems = rereadList->items;
    const std::size_t standIns = (head ? 1 : 0) + (tail ? 1 : 0);
    if (rereadItems.size() < standIns) return std::nullopt;
    const ItemSpan rereadSpan{head ? 1U : 0U, rereadItems.size() - (tail ? 1U : 0U)};
    // The stand-ins read as the head and the tail, where they stand; the first item read again,
    // whose dash line lies above the change, owns what it owned.
    const auto standsFor = [&](const Item& standIn, const Item& item, int line) {
        return standIn.kind == item.kind && standIn.id == item.id && standIn.firstLine + offset == line;
    };
    if (head &&
        (!standsFor(rereadItems.front(), items[*head], start) || rereadSpan.isEmpty() ||
         rereadItems[rereadSpan.begin].ownedRange.lowerBound + offset != items[span.begin].ownedRange.lowerBound)) {
        return std::nullopt;
    }
    // The tail owns the lines it owned: they lie after the change, up to a line of the change or
    // of the text before it that ends them.
    if (tail && (!standsFor(rereadItems.back(), items[*tail], tailLine) ||
                 rereadItems.back().ownedRange.lowerBound + offset != items[*tail].ownedRange.lowerBound + delta)) {
        return std::nullopt;
    }
    const std::vector<TopLevelKey>& rereadKeys = reread->topLevelKeys_;
    if (!tail && !listEndsText && (rereadKeys.size() < 2 || rereadKeys[1].line + offset != nextKey->line + delta)) {
        return std::nullopt;
    }
    // Nothing followed the list: a key the change put after it is a new top-level key.
    if (!tail && listEndsText && rereadKeys.size() != 1) return std::nullopt;
    // A buttons list reads again buttons only.
    if (change.page) {
        for (std::size_t i = rereadSpan.begin; i < rereadSpan.end; ++i) {
            if (rereadItems[i].kind != EditItemKind::button) return std::nullopt;
        }
    }

    // The nested lists of the items read again, in the small document.
    const ItemSpan rereadNested = change.page ? ItemSpan{reread->collections_.size(), reread->collections_.size()}
                                              : ItemSpan{reread->firstCollectionFrom(rereadSpan.begin),
                                                         reread->firstCollectionFrom(rereadSpan.end)};

    // A page, section or button id that the items read again share with one elsewhere is for
    // the full build to refuse.
    const auto replaced = [&](const ItemSlot& slot) {
        return (slot.collection == change.listSlot && span.contains(slot.index)) ||
               change.nested.contains(slot.collection);
    };
    const auto heldElsewhere = [&](const Item& item) {
        const auto found =
            itemSlots_[static_cast<std::size_t>(item.kind)].find(item.id, [this](ItemSlot at) { return idAt(at); });
        return found && !replaced(*found);
    };
    for (std::size_t i = rereadSpan.begin; i < rereadSpan.end; ++i) {
        if (heldElsewhere(rereadItems[i])) return std::nullopt;
    }
    for (std::size_t slot = rereadNested.begin; slot < rereadNested.end; ++slot) {
        if (std::ranges::any_of(reread->collections_[slot].items, heldElsewhere)) return std::nullopt;
    }

    // The nodes of the items read again, in the small document's list.
    const yaml::Node* listNode = (*document)->root().find("pages");
    const auto onlyEntry = [](const yaml::Node* node) {
        return node && node->isSequence() && node->items().size() == 1 ? node->items().front() : nullptr;
    };
    if (change.page) {
        listNode = onlyEntry(listNode);
        if (listNode) listNode = listNode->find("buttons");
        if (change.section) {
            listNode = onlyEntry(listNode);
            if (listNode) listNode = listNode->find("group");
            if (listNode) listNode = listNode->find("buttons");
        }
    }
    if (!listNode || !listNode->isSequence() || listNode->items().size() != rereadItems.size()) return std::nullopt;
    const auto nodes = listNode->items();
    std::vector<const yaml::Node*> rereadNodes(nodes.begin() + static_cast<std::ptrdiff_t>(rereadSpan.begin),
                                               nodes.begin() + static_cast<std::ptrdiff_t>(rereadSpan.end));

    // From here on the index becomes the new text's, and nothing fails.
    text_ = changed.text;

    // What lies around the list: the keys after the pages list and the settings mappings move;
    // the pages list, and the page and section that hold a buttons list, grow or shrink.
    for (auto key = nextKey; key != topLevelKeys_.end(); ++key) {
        key->line += delta;
        shift(key->range, delta);
        shift(key->ownedRange, delta);
    }
    if (tail) {
        pagesKey->range.upperBound += delta;
        pagesKey->ownedRange.upperBound += delta;
    } else {
        // The list's end, and the comments the next key owns, were read again.
        pagesKey->range.upperBound = rereadKeys.front().range.upperBound + offset;
        pagesKey->ownedRange.upperBound = rereadKeys.front().ownedRange.upperBound + offset;
        if (!listEndsText) nextKey->ownedRange.lowerBound = rereadKeys[1].ownedRange.lowerBound + offset;
    }
    if (delta != 0) {
        for (auto& [path, mapping] : mappings_) {
            if (mapping.keyLine > pagesKey->line) shift(mapping, delta);
        }
        const auto stretchAt = [&](std::vector<Item>& around, std::size_t at) {
            stretch(around[at], splice);
            for (auto later = around.begin() + static_cast<std::ptrdiff_t>(at) + 1; later != around.end(); ++later) {
                shift(*later, delta);
            }
        };
        if (change.page) stretchAt(collections_.front().items, *change.page);
        if (change.section) stretchAt(collections_[change.pageListSlot].items, *change.section);
    }

    // Forget the replaced items' places. From here on the places move, so they are found by
    // their ids' hashes and where they were, never by reading ids at places.
    const auto slotsOf = [this](const Item& item) -> ItemPlaces& {
        return itemSlots_[static_cast<std::size_t>(item.kind)];
    };
    const auto at = [](std::size_t collection, std::size_t index) {
        return ItemSlot{static_cast<std::uint32_t>(collection), static_cast<std::uint32_t>(index)};
    };
    std::vector<Item>& listItems = collections_[change.listSlot].items;
    for (std::size_t i = span.begin; i < span.end; ++i)
        slotsOf(listItems[i]).remove(listItems[i].id, at(change.listSlot, i));
    for (std::size_t slot = change.nested.begin; slot < change.nested.end; ++slot) {
        const std::vector<Item>& forgotten = collections_[slot].items;
        for (std::size_t i = 0; i < forgotten.size(); ++i) slotsOf(forgotten[i]).remove(forgotten[i].id, at(slot, i));
        collectionSlots_.erase(collections_[slot].parent);
    }

    // The list: the items read again in place of those they replace, the later ones moved.
    std::vector<Item> rereadListItems(rereadItems.begin() + static_cast<std::ptrdiff_t>(rereadSpan.begin),
                                      rereadItems.begin() + static_cast<std::ptrdiff_t>(rereadSpan.end));
    for (Item& item : rereadListItems) shift(item, offset);
    listItems.erase(listItems.begin() + static_cast<std::ptrdiff_t>(span.begin),
                    listItems.begin() + static_cast<std::ptrdiff_t>(span.end));
    listItems.insert(listItems.begin() + static_cast<std::ptrdiff_t>(span.begin),
                     std::make_move_iterator(rereadListItems.begin()), std::make_move_iterator(rereadListItems.end()));
    const ItemSpan added{span.begin, span.begin + rereadSpan.size()};
    for (std::size_t i = span.begin; i < listItems.size(); ++i) {
        Item& item = listItems[i];
        item.index = static_cast<int>(i);
        if (added.contains(i)) {
            slotsOf(item).add(item.id, at(change.listSlot, i));
            continue;
        }
        shift(item, delta);
        // A later item was as many places nearer the list's start as the change added items.
        const std::size_t oldIndex = i - added.end + span.end;
        if (oldIndex != i) slotsOf(item).move(item.id, at(change.listSlot, oldIndex), at(change.listSlot, i));
    }

    // The nested lists likewise; the lists after them that lie after the change move.
    std::vector<Collection> rereadCollections(
        reread->collections_.begin() + static_cast<std::ptrdiff_t>(rereadNested.begin),
        reread->collections_.begin() + static_cast<std::ptrdiff_t>(rereadNested.end));
    for (Collection& collection : rereadCollections) shift(collection, offset);
    collections_.erase(collections_.begin() + static_cast<std::ptrdiff_t>(change.nested.begin),
                       collections_.begin() + static_cast<std::ptrdiff_t>(change.nested.end));
    collections_.insert(collections_.begin() + static_cast<std::ptrdiff_t>(change.nested.begin),
                        std::make_move_iterator(rereadCollections.begin()),
                        std::make_move_iterator(rereadCollections.end()));
    const ItemSpan nestedAdded{change.nested.begin, change.nested.begin + rereadNested.size()};
    const bool slotsMoved = nestedAdded.end != change.nested.end;
    for (std::size_t slot = change.nested.begin; slot < collections_.size(); ++slot) {
        Collection& collection = collections_[slot];
        const bool isNew = nestedAdded.contains(slot);
        if (!isNew && delta != 0 && collection.keyLine >= splice.oldEnd) shift(collection, delta);
        if (!isNew && !slotsMoved) continue;
        collectionSlots_[collection.parent] = slot;
        if (isNew) {
            for (std::size_t i = 0; i < collection.items.size(); ++i) {
                slotsOf(collection.items[i]).add(collection.items[i].id, at(slot, i));
            }
            continue;
        }
        // A list after the replaced ones was as many slots nearer the start as lists were added.
        const std::size_t oldSlot = slot - nestedAdded.end + change.nested.end;
        for (std::size_t i = 0; i < collection.items.size(); ++i) {
            slotsOf(collection.items[i]).move(collection.items[i].id, at(oldSlot, i), at(slot, i));
        }
    }

    if (change.page) {
        return SplicedButtons{*change.page, change.section, span, std::move(rereadNodes), std::move(*document)};
    }
    return SplicedPages{span, std::move(rereadNodes), std::move(*document)};
}

}  // namespace corvane
