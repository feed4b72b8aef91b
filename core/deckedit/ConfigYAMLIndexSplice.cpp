// Following a change of the deck text in its index without building it again: the lines the
// change replaced are found by comparing the two texts, the pages around them are read again
// from a small document made of the pages list's key line and those pages' lines, and the rest
// of the index is kept, its lines moved by the number of lines the change added or removed.
//
// What a page's entry in the index holds depends on its own lines and on the lines between the
// dash lines of the pages before and after it (the comments it owns, where its range ends). So
// the pages read again are those whose dash line lies right before the change up to the first
// one at or after its end, or up to the page before that one when a line between the change and
// its dash line keeps the comments it owns from reaching into the change. Around them stand the
// context they need: the page before them ("head") and the one after them ("tail"), which the
// change leaves as they were. Of the head only a stand-in is read, of the tail only its dash
// line: a page's entry does not depend on the lines of the page before it above the comments
// it owns, nor on the lines after its range; and a YAML parser reads the same from the text
// after the tail's dash line, which is unchanged, once it reads that line as the same page.

#include "core/deckedit/ConfigYAMLIndex.h"

#include "core/deckedit/internal/IndexSplicing.h"
#include "core/model/CommonPrefix.h"
#include "core/yaml/Parser.h"
#include "core/yaml/UTF8.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace corvane {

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

std::optional<Spliced> ConfigYAMLIndex::splice(std::shared_ptr<const std::string> text) {
    using namespace index_splicing;
    if (holdsAliases_ || collections_.empty() || pages().isEmptyFlow || pages().items.empty()) return std::nullopt;
    if (UTF8::byteOrderMarkLength(line(0)) > 0 || text->size() > maxTextSize) return std::nullopt;
    const std::size_t common = commonPrefix(*text_, *text);
    if (common == text->size() && common == text_->size()) return std::nullopt;
    const auto pagesKey = std::ranges::find(topLevelKeys_, "pages", &TopLevelKey::name);
    if (pagesKey == topLevelKeys_.end()) return std::nullopt;
    const auto pagesAt = static_cast<std::size_t>(pagesKey - topLevelKeys_.begin());
    const TopLevelKey* nextKey = pagesAt + 1 < topLevelKeys_.size() ? &topLevelKeys_[pagesAt + 1] : nullptr;
    const int keyLine = pagesKey->line;

    const NewLines changed = newLines(*text_, lineStarts_, *text, common);
    const LineSplice splice = changed.splice;
    const int delta = splice.delta();
    // Only changes inside the pages list, not touching its key line or the next top-level key.
    if (splice.first <= keyLine) return std::nullopt;
    if (nextKey && splice.oldEnd > nextKey->line) return std::nullopt;
    // A settings mapping the index refuses keeps its refusal, whose sentence names its line.
    const auto refusedBelow = [&](const auto& entry) {
        return entry.second.keyLine > keyLine && std::holds_alternative<Mapping::Unsupported>(entry.second.layout);
    };
    if (delta != 0 && std::ranges::any_of(mappings_, refusedBelow)) return std::nullopt;
    if (auto buttons = spliceButtons(text, changed, keyLine)) return std::move(*buttons);

    // The pages read again: [firstAffected, lastAffected] of this index.
    const std::vector<Item>& items = pages().items;
    const auto count = static_cast<int>(items.size());
    const auto dashLinesAbove = [&](int line) { return index_splicing::dashLinesAbove(items, line); };
    const int firstAffected = std::max(dashLinesAbove(splice.first) - 1, 0);
    // The first page at or after the change's end is read again unless a line of its
    // predecessor, after the change, keeps the comments and blank lines it owns from reaching
    // into the change: then it only follows as context.
    const int nextPage = dashLinesAbove(splice.oldEnd);
    const bool nextPageKept =
        nextPage < count && endsOwnedLines(*this, splice.oldEnd, items[static_cast<std::size_t>(nextPage)].firstLine);
    const int lastAffected = nextPageKept ? nextPage - 1 : std::min(nextPage, count - 1);
    const std::optional<int> head = firstAffected > 0 ? std::optional(firstAffected - 1) : std::nullopt;
    const std::optional<int> tail = lastAffected + 1 < count ? std::optional(lastAffected + 1) : std::nullopt;

    // The small document: the pages list's key line, a stand-in for the head, the text's lines
    // from the comments and blank lines the first page read again owns up to the tail's dash
    // line, and a stand-in for the tail there. The head's stand-in, on the line above those
    // lines, leaves the first page read again owning what it owns in the text; the tail's, at
    // the tail's place, ends the last page read again where the tail's lines do.
    const int start = head ? items[static_cast<std::size_t>(firstAffected)].ownedRange.lowerBound - 1 : keyLine + 1;
    const int tailLine = tail ? items[static_cast<std::size_t>(*tail)].firstLine + delta : 0;
    const int end = tail ? tailLine : nextKey ? nextKey->line + delta + 1 : changed.count();
    std::string small(line(keyLine));
    if (head) {
        small += '\n';
        small += standIn(items[static_cast<std::size_t>(*head)]);
    }
    for (int line = head ? start + 1 : start; line < end; ++line) {
        small += '\n';
        small += changed.line(line);
    }
    if (tail) {
        small += '\n';
        small += standIn(items[static_cast<std::size_t>(*tail)]);
    }
    // Lines taken up to the text's end end as the text does: a line break more would be one
    // more line of the text block that ends the text where that keeps its final lines ("|+").
    if (tail || nextKey) small += '\n';
    // Line l of the small document is line l + offset of the text (line 0 stands for the key).
    const int offset = start - 1;

    auto document = yaml::parse(small);
    if (!document) return std::nullopt;
    auto reread = build(small, (*document)->root());
    if (!reread || reread->holdsAliases_) return std::nullopt;
    const std::vector<Item>& rereadItems = reread->pages().items;
    const int rereadFirst = head ? 1 : 0;
    const int rereadEnd = static_cast<int>(rereadItems.size()) - (tail ? 1 : 0);
    if (rereadEnd < rereadFirst) return std::nullopt;
    // The first page read again, whose dash line lies above the change, owns what it owned.
    if (head && (rereadEnd == rereadFirst ||
                 rereadItems[static_cast<std::size_t>(rereadFirst)].ownedRange.lowerBound + offset !=
                     items[static_cast<std::size_t>(firstAffected)].ownedRange.lowerBound)) {
        return std::nullopt;
    }
    // The tail's stand-in must read as a page of its own, after the lines of the last page
    // read again: the text's tail, which starts as the stand-in does, then reads as it did.
    if (tail && (rereadItems.back().id != items[static_cast<std::size_t>(*tail)].id ||
                 rereadItems.back().firstLine + offset != tailLine)) {
        return std::nullopt;
    }
    const std::vector<TopLevelKey>& rereadKeys = reread->topLevelKeys_;
    if (!tail && nextKey && (rereadKeys.size() < 2 || rereadKeys[1].line + offset != nextKey->line + delta)) {
        return std::nullopt;
    }
    // Nothing followed the list: a key the change put after it is a new top-level key.
    if (!tail && !nextKey && rereadKeys.size() != 1) return std::nullopt;

    // The nested lists of the pages read again, here and in the small document.
    const std::size_t oldFirstSlot = firstCollectionFrom(static_cast<std::size_t>(firstAffected));
    const std::size_t oldEndSlot = firstCollectionFrom(static_cast<std::size_t>(lastAffected + 1));
    const std::size_t rereadFirstSlot = reread->firstCollectionFrom(static_cast<std::size_t>(rereadFirst));
    const std::size_t rereadEndSlot = reread->firstCollectionFrom(static_cast<std::size_t>(rereadEnd));

    // A page, section or button id that the pages read again share with one elsewhere is for
    // the full build to refuse.
    const auto replaced = [&](const ItemSlot& slot) {
        return slot.collection == 0 ? slot.index >= static_cast<std::size_t>(firstAffected) &&
                                          slot.index <= static_cast<std::size_t>(lastAffected)
                                    : slot.collection >= oldFirstSlot && slot.collection < oldEndSlot;
    };
    const auto heldElsewhere = [&](const Item& item) {
        const auto found =
            itemSlots_[static_cast<std::size_t>(item.kind)].find(item.id, [this](ItemSlot at) { return idAt(at); });
        return found && !replaced(*found);
    };
    for (int i = rereadFirst; i < rereadEnd; ++i) {
        if (heldElsewhere(rereadItems[static_cast<std::size_t>(i)])) return std::nullopt;
    }
    for (std::size_t slot = rereadFirstSlot; slot < rereadEndSlot; ++slot) {
        if (std::ranges::any_of(reread->collections_[slot].items, heldElsewhere)) return std::nullopt;
    }

    // From here on the index becomes the new text's, and nothing fails.
    SplicedPages result{firstAffected, lastAffected - firstAffected + 1, {}, *document};
    const auto pageNodes = result.document->root().find("pages")->items();
    for (int i = rereadFirst; i < rereadEnd; ++i) result.pages.push_back(pageNodes[static_cast<std::size_t>(i)]);

    changed.applyTo(lineStarts_);
    text_ = std::move(text);

    // Top-level keys and settings mappings: those after the pages list move.
    for (std::size_t i = pagesAt + 1; i < topLevelKeys_.size(); ++i) {
        TopLevelKey& key = topLevelKeys_[i];
        key.line += delta;
        shift(key.range, delta);
        shift(key.ownedRange, delta);
    }
    TopLevelKey& ownKey = topLevelKeys_[pagesAt];
    if (tail) {
        ownKey.range.upperBound += delta;
        ownKey.ownedRange.upperBound += delta;
    } else {
        // The list's end, and the comments the next key owns, were read again.
        ownKey.range.upperBound = rereadKeys.front().range.upperBound + offset;
        ownKey.ownedRange.upperBound = rereadKeys.front().ownedRange.upperBound + offset;
        if (pagesAt + 1 < topLevelKeys_.size()) {
            topLevelKeys_[pagesAt + 1].ownedRange.lowerBound = rereadKeys[1].ownedRange.lowerBound + offset;
        }
    }
    if (delta != 0) {
        for (auto& [path, mapping] : mappings_) {
            if (mapping.keyLine > keyLine) shift(mapping, delta);
        }
    }

    // Forget the replaced items' places. From here on the places move, so they are found by
    // their ids' hashes and where they were, never by reading ids at places.
    const auto slotsOf = [this](const Item& item) -> ItemPlaces& {
        return itemSlots_[static_cast<std::size_t>(item.kind)];
    };
    const auto at = [](std::size_t collection, std::size_t index) {
        return ItemSlot{static_cast<std::uint32_t>(collection), static_cast<std::uint32_t>(index)};
    };
    for (int i = firstAffected; i <= lastAffected; ++i) {
        const Item& item = items[static_cast<std::size_t>(i)];
        slotsOf(item).remove(item.id, at(0, static_cast<std::size_t>(i)));
    }
    for (std::size_t slot = oldFirstSlot; slot < oldEndSlot; ++slot) {
        const std::vector<Item>& forgotten = collections_[slot].items;
        for (std::size_t i = 0; i < forgotten.size(); ++i) slotsOf(forgotten[i]).remove(forgotten[i].id, at(slot, i));
        collectionSlots_.erase(collections_[slot].parent);
    }

    // The pages list: the pages read again in place of those they replace, the later ones moved.
    const int rereadPages = rereadEnd - rereadFirst;
    const int pagesDelta = rereadPages - result.replacedPages;
    std::vector<Item>& pageItems = collections_.front().items;
    std::vector<Item> rereadPageItems(rereadItems.begin() + rereadFirst, rereadItems.begin() + rereadEnd);
    for (Item& item : rereadPageItems) shift(item, offset);
    pageItems.erase(pageItems.begin() + firstAffected, pageItems.begin() + lastAffected + 1);
    pageItems.insert(pageItems.begin() + firstAffected, std::make_move_iterator(rereadPageItems.begin()),
                     std::make_move_iterator(rereadPageItems.end()));
    for (std::size_t i = static_cast<std::size_t>(firstAffected); i < pageItems.size(); ++i) {
        Item& item = pageItems[i];
        const bool isNew = i < static_cast<std::size_t>(firstAffected + rereadPages);
        if (!isNew) shift(item, delta);
        item.index = static_cast<int>(i);
        if (isNew) {
            slotsOf(item).add(item.id, at(0, i));
        } else if (pagesDelta != 0) {
            slotsOf(item).move(item.id, at(0, static_cast<std::size_t>(static_cast<int>(i) - pagesDelta)), at(0, i));
        }
    }

    // The nested lists likewise.
    std::vector<Collection> rereadCollections(
        reread->collections_.begin() + static_cast<std::ptrdiff_t>(rereadFirstSlot),
        reread->collections_.begin() + static_cast<std::ptrdiff_t>(rereadEndSlot));
    for (Collection& collection : rereadCollections) shift(collection, offset);
    collections_.erase(collections_.begin() + static_cast<std::ptrdiff_t>(oldFirstSlot),
                       collections_.begin() + static_cast<std::ptrdiff_t>(oldEndSlot));
    collections_.insert(collections_.begin() + static_cast<std::ptrdiff_t>(oldFirstSlot),
                        std::make_move_iterator(rereadCollections.begin()),
                        std::make_move_iterator(rereadCollections.end()));
    const std::size_t newEndSlot = oldFirstSlot + (rereadEndSlot - rereadFirstSlot);
    const bool slotsMoved = newEndSlot != oldEndSlot;
    for (std::size_t slot = oldFirstSlot; slot < collections_.size(); ++slot) {
        Collection& collection = collections_[slot];
        const bool isNew = slot < newEndSlot;
        if (!isNew && delta != 0) shift(collection, delta);
        if (!isNew && !slotsMoved) continue;
        collectionSlots_[collection.parent] = slot;
        // A list after the replaced ones was at this slot before, moved by as many lists as
        // were added.
        const std::size_t oldSlot = slot + oldEndSlot - newEndSlot;
        for (std::size_t i = 0; i < collection.items.size(); ++i) {
            const Item& item = collection.items[i];
            if (isNew) {
                slotsOf(item).add(item.id, at(slot, i));
            } else {
                slotsOf(item).move(item.id, at(oldSlot, i), at(slot, i));
            }
        }
    }
    return result;
}

}  // namespace corvane
