// Following a change that lies inside one buttons list (a page's, or a section's) by reading
// only the buttons around it again, as the page splice (ConfigYAMLIndexSplice.cpp) reads the
// pages around a change: the buttons read again are those from the one whose dash line lies
// right before the change up to the last one whose dash line lies inside it, with a stand-in
// for the button before them ("head") and for the first one after the change ("tail") around
// them. The tail must be there: then the change ends before a button it leaves as it was, and
// the list, its page and section end where they did, moved by the lines the change added or
// removed. The tail's entry is kept, so the small document must show that it owns the comment
// and blank lines above it that it owned.
//
// The small document puts the buttons' lines in the context they have in the text: the pages
// list's key line, the page's own lines from its dash line to its buttons key line and, for a
// section's list, the section's from its dash line to its buttons key line. Those lines lie
// above the change and read as they do in the text, at the same columns.

#include "core/deckedit/ConfigYAMLIndex.h"

#include "core/deckedit/internal/IndexSplicing.h"
#include "core/yaml/Parser.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace corvane {

std::optional<SplicedButtons> ConfigYAMLIndex::spliceButtons(const std::shared_ptr<const std::string>& text,
                                                             const index_splicing::NewLines& changed,
                                                             int pagesKeyLine) {
    using namespace index_splicing;
    const LineSplice splice = changed.splice;
    const int delta = splice.delta();

    // The page and the list that hold the change.
    const int pageAt = dashLinesAbove(pages().items, splice.first) - 1;
    if (pageAt < 0) return std::nullopt;
    const Item& page = pages().items[static_cast<std::size_t>(pageAt)];
    const auto pageList = collectionSlots_.find(Parent::page(page.id));
    if (page.isFlow || pageList == collectionSlots_.end()) return std::nullopt;
    const int pageKeyLine = collections_[pageList->second].keyLine;
    if (splice.first <= pageKeyLine || pageKeyLine == page.firstLine) return std::nullopt;
    std::size_t listSlot = pageList->second;
    std::optional<int> sectionAt;
    const std::vector<Item>& entries = collections_[listSlot].items;
    if (const int entryAt = dashLinesAbove(entries, splice.first) - 1; entryAt >= 0) {
        const Item& entry = entries[static_cast<std::size_t>(entryAt)];
        const auto sectionList = entry.kind == EditItemKind::section ? collectionSlots_.find(Parent::section(entry.id))
                                                                     : collectionSlots_.end();
        if (sectionList != collectionSlots_.end() && splice.first > collections_[sectionList->second].keyLine) {
            listSlot = sectionList->second;
            sectionAt = entryAt;
        }
    }
    const Collection& list = collections_[listSlot];
    if (sectionAt && list.keyLine == entries[static_cast<std::size_t>(*sectionAt)].firstLine) return std::nullopt;

    // The buttons read again: [firstAffected, lastAffected] of the list, then the tail.
    const std::vector<Item>& items = list.items;
    const auto count = static_cast<int>(items.size());
    const int firstAffected = std::max(dashLinesAbove(items, splice.first) - 1, 0);
    int tail = dashLinesAbove(items, splice.oldEnd);
    // The first button after the change is read again too where the comments it owns may reach
    // into the change: unless a line after the change ends them, or the line above the lines
    // after the change ends them before and after it.
    if (tail < count && !endsOwnedLines(*this, splice.oldEnd, items[static_cast<std::size_t>(tail)].firstLine) &&
        !(endsOwnedLines(line(splice.oldEnd - 1)) && endsOwnedLines(changed.line(splice.newEnd - 1)))) {
        ++tail;
    }
    const int lastAffected = tail - 1;
    if (tail >= count) return std::nullopt;
    // Sections hold lists of their own: those are for the page splice to read again.
    for (int i = firstAffected; i <= lastAffected; ++i) {
        if (items[static_cast<std::size_t>(i)].kind != EditItemKind::button) return std::nullopt;
    }
    const std::optional<int> head = firstAffected > 0 ? std::optional(firstAffected - 1) : std::nullopt;

    // The small document: the context, the head's stand-in in place of the line above the lines
    // the first button read again owns, the text's lines from there up to the tail's dash line,
    // and the tail's stand-in there.
    const int start =
        head ? items[static_cast<std::size_t>(firstAffected)].ownedRange.lowerBound - 1 : list.keyLine + 1;
    const int tailLine = items[static_cast<std::size_t>(tail)].firstLine + delta;
    std::string small(line(pagesKeyLine));
    int contextLines = 1;
    const auto addLines = [&](int from, int to) {
        for (int at = from; at < to; ++at) {
            small += '\n';
            small += changed.line(at);
        }
    };
    addLines(page.firstLine, pageKeyLine + 1);
    contextLines += pageKeyLine + 1 - page.firstLine;
    if (sectionAt) {
        const int sectionLine = entries[static_cast<std::size_t>(*sectionAt)].firstLine;
        addLines(sectionLine, list.keyLine + 1);
        contextLines += list.keyLine + 1 - sectionLine;
    }
    if (head) {
        small += '\n';
        small += standIn(items[static_cast<std::size_t>(*head)]);
    }
    addLines(head ? start + 1 : start, tailLine);
    small += '\n';
    small += standIn(items[static_cast<std::size_t>(tail)]);
    small += '\n';
    // Line l of the small document from `contextLines` on is line l + offset of the text.
    const int offset = start - contextLines;

    auto document = yaml::parse(small);
    if (!document) return std::nullopt;
    auto reread = build(small, (*document)->root());
    if (!reread || reread->holdsAliases_) return std::nullopt;
    const Collection* rereadList = reread->collection(list.parent);
    if (!rereadList) return std::nullopt;
    const std::vector<Item>& rereadItems = rereadList->items;
    const int rereadFirst = head ? 1 : 0;
    const int rereadEnd = static_cast<int>(rereadItems.size()) - 1;
    if (rereadEnd < rereadFirst) return std::nullopt;
    // The stand-ins read as the head and the tail, where they stand; the first button read again,
    // whose dash line lies above the change, owns what it owned.
    const auto standsFor = [&](const Item& standIn, const Item& item, int line) {
        return standIn.kind == item.kind && standIn.id == item.id && standIn.firstLine + offset == line;
    };
    if (head &&
        (!standsFor(rereadItems.front(), items[static_cast<std::size_t>(*head)], start) || rereadEnd == rereadFirst ||
         rereadItems[static_cast<std::size_t>(rereadFirst)].ownedRange.lowerBound + offset !=
             items[static_cast<std::size_t>(firstAffected)].ownedRange.lowerBound)) {
        return std::nullopt;
    }
    // The tail owns the lines it owned: they lie after the change, up to a line of the change
    // or of the text before it that ends them.
    const Item& tailItem = items[static_cast<std::size_t>(tail)];
    if (!standsFor(rereadItems.back(), tailItem, tailLine) ||
        rereadItems.back().ownedRange.lowerBound + offset != tailItem.ownedRange.lowerBound + delta) {
        return std::nullopt;
    }

    // Only buttons, with ids no button elsewhere has.
    const auto replaced = [&](const ItemSlot& slot) {
        return slot.collection == listSlot && slot.index >= static_cast<std::size_t>(firstAffected) &&
               slot.index <= static_cast<std::size_t>(lastAffected);
    };
    ItemPlaces& buttonSlots = itemSlots_[static_cast<std::size_t>(EditItemKind::button)];
    for (int i = rereadFirst; i < rereadEnd; ++i) {
        const Item& item = rereadItems[static_cast<std::size_t>(i)];
        if (item.kind != EditItemKind::button) return std::nullopt;
        const auto found = buttonSlots.find(item.id, [this](ItemSlot at) { return idAt(at); });
        if (found && !replaced(*found)) return std::nullopt;
    }

    // The nodes of the buttons read again, in the small document's one page.
    const yaml::Node* listNode = (*document)->root().find("pages");
    listNode =
        listNode && listNode->isSequence() && listNode->items().size() == 1 ? listNode->items().front() : nullptr;
    if (listNode) listNode = listNode->find("buttons");
    if (listNode && sectionAt) {
        listNode = listNode->isSequence() && listNode->items().size() == 1 ? listNode->items().front()->find("group")
                                                                           : nullptr;
        if (listNode) listNode = listNode->find("buttons");
    }
    if (!listNode || !listNode->isSequence() || listNode->items().size() != rereadItems.size()) return std::nullopt;

    // From here on the index becomes the new text's, and nothing fails.
    SplicedButtons result{pageAt, sectionAt, firstAffected, lastAffected - firstAffected + 1, {}, *document};
    const auto nodes = listNode->items();
    result.buttons.assign(nodes.begin() + rereadFirst, nodes.begin() + rereadEnd);

    changed.applyTo(lineStarts_);
    text_ = text;

    // What lies around the list: the entries that hold it grow or shrink, what follows moves.
    if (delta != 0) {
        const auto pagesKey = std::ranges::find(topLevelKeys_, pagesKeyLine, &TopLevelKey::line);
        pagesKey->range.upperBound += delta;
        pagesKey->ownedRange.upperBound += delta;
        for (auto key = pagesKey + 1; key != topLevelKeys_.end(); ++key) {
            key->line += delta;
            shift(key->range, delta);
            shift(key->ownedRange, delta);
        }
        for (auto& [path, mapping] : mappings_) {
            if (mapping.keyLine > pagesKeyLine) shift(mapping, delta);
        }
        const auto stretchAt = [&](std::vector<Item>& around, int at) {
            stretch(around[static_cast<std::size_t>(at)], splice);
            for (auto later = around.begin() + at + 1; later != around.end(); ++later) shift(*later, delta);
        };
        stretchAt(collections_.front().items, pageAt);
        if (sectionAt) stretchAt(collections_[pageList->second].items, *sectionAt);
        // The lists of the sections above the change come after the page's own list too.
        for (std::size_t slot = listSlot + 1; slot < collections_.size(); ++slot) {
            if (collections_[slot].keyLine >= splice.oldEnd) shift(collections_[slot], delta);
        }
    }

    // The list: the buttons read again in place of those they replace, the later ones moved.
    // From here on the places move, so they are found by their ids' hashes and where they were.
    const auto at = [listSlot](int index) {
        return ItemSlot{static_cast<std::uint32_t>(listSlot), static_cast<std::uint32_t>(index)};
    };
    std::vector<Item>& listItems = collections_[listSlot].items;
    for (int i = firstAffected; i <= lastAffected; ++i) {
        buttonSlots.remove(listItems[static_cast<std::size_t>(i)].id, at(i));
    }
    const int rereadCount = rereadEnd - rereadFirst;
    const int itemsDelta = rereadCount - result.replacedButtons;
    std::vector<Item> rereadButtons(rereadItems.begin() + rereadFirst, rereadItems.begin() + rereadEnd);
    for (Item& item : rereadButtons) shift(item, offset);
    listItems.erase(listItems.begin() + firstAffected, listItems.begin() + lastAffected + 1);
    listItems.insert(listItems.begin() + firstAffected, std::make_move_iterator(rereadButtons.begin()),
                     std::make_move_iterator(rereadButtons.end()));
    for (int i = firstAffected; i < static_cast<int>(listItems.size()); ++i) {
        Item& item = listItems[static_cast<std::size_t>(i)];
        item.index = i;
        if (i < firstAffected + rereadCount) {
            buttonSlots.add(item.id, at(i));
            continue;
        }
        shift(item, delta);
        if (itemsDelta != 0) itemSlots_[static_cast<std::size_t>(item.kind)].move(item.id, at(i - itemsDelta), at(i));
    }
    return result;
}

}  // namespace corvane
