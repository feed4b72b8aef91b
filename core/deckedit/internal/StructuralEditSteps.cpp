/*
 * Turns one document edit into a new deck text. The edit's kind picks the worker, and client
 * operations go on through a visitor to insert, update, move or delete. The list steps look up the
 * collection an item belongs to in the index, ask SharingRules whether it may change, and then
 * splice or erase whole lines through EditedLines. A list written as `[]` is opened on its key
 * line before it gets an item, and gets the `[]` back when its last item goes. A move needs the
 * text indexed again halfway, which the `reindexed` callback does.
 */
#include "core/deckedit/internal/StructuralEditSteps.h"

#include "core/deckedit/ConfigYAMLEditError.h"
#include "core/deckedit/LineNumber.h"
#include "core/deckedit/internal/ItemFieldUpdate.h"
#include "core/deckedit/internal/KeyLineRewrite.h"
#include "core/deckedit/internal/SectionOrderSteps.h"
#include "core/deckedit/internal/SharingRules.h"
#include "core/deckedit/internal/TopLevelBlockSteps.h"
#include "core/editing/EditRejection.h"

#include <map>

namespace corvane {

namespace {

using Parent = ConfigYAMLIndex::Parent;

}  // namespace

// Dispatch ---------------------------------------------------------------------------------------

DeckText StructuralEditSteps::applying(const ConfigDocumentEdit& edit, const IndexedText& text,
                                       const Reindexing& reindexed) const {
    switch (edit.kind()) {
        case ConfigDocumentEdit::Kind::client: return applyingClient(*edit.clientOperation(), text, reindexed);
        case ConfigDocumentEdit::Kind::insertTopLevelBlock:
            return TopLevelBlockSteps(emitter).insertingTopLevelBlock(*edit.topLevelBlock(), text);
        case ConfigDocumentEdit::Kind::setPageChrome: {
            const auto& setting = *edit.pageChrome();
            // Page chrome is written as an ordinary field update of the page, with a single field,
            // so it takes the same path as a client update.
            const std::map<std::string, EditFieldValue> fields = {
                {"chrome", ItemFieldUpdate::fieldValue(setting.chrome)}};
            return ItemFieldUpdate(emitter).updating(EditTarget{EditItemKind::page, setting.pageId}, fields, text);
        }
        case ConfigDocumentEdit::Kind::setChromeRowSettings:
            return TopLevelBlockSteps(emitter).settingChromeRowSettings(*edit.chromeRowSettings(), text);
        case ConfigDocumentEdit::Kind::addSectionOrderEntry:
            return SectionOrderSteps::addingEntry(edit.sectionOrderEntry()->kind, text);
    }
    // Reached only when the kind matches none of the cases, since each case returns; the text then
    // stays as it was.
    return text.text();
}

DeckText StructuralEditSteps::applyingClient(const EditOperation& operation, const IndexedText& text,
                                             const Reindexing& reindexed) const {
    // One overload for each alternative of the operation. std::visit needs them all, so a new kind
    // of operation does not compile until it is handled here.
    struct Visitor {
        const StructuralEditSteps& steps;
        const IndexedText& text;
        const Reindexing& reindexed;

        DeckText operator()(const EditOperation::Insert& insert) const {
            return steps.inserting(insert.item, insert.destination, text);
        }
        DeckText operator()(const EditOperation::Update& update) const {
            // A chrome row's settings reach the text as a chrome-row settings edit.
            if (update.target.kind == EditItemKind::chromeRow) return text.text();
            return ItemFieldUpdate(steps.emitter).updating(update.target, update.fields, text);
        }
        DeckText operator()(const EditOperation::Move& move) const {
            return steps.moving(move.target, move.destination, text, reindexed);
        }
        DeckText operator()(const EditOperation::Delete& deletion) const {
            // A move shares `removing`, which therefore returns the edited lines instead of the
            // text.
            return steps.removing(located(deletion.target, text.index), text).text();
        }
    };
    return std::visit(Visitor{*this, text, reindexed}, operation.value);
}

// Finding the places -----------------------------------------------------------------------------

const StructuralEditSteps::Item& StructuralEditSteps::located(const EditTarget& target, const ConfigYAMLIndex& index) {
    // The result points into `index`, so it must not be used once that index is replaced.
    const Item* item = index.item(target.kind, target.id);
    if (!item) throw EditRejection::targetMissing(target.kind, target.id);
    return *item;
}

// Finds the list that an item of this kind goes into and checks that the destination's ids fit the
// kind. A section and a button placed directly on a page end up in the same collection, the page's
// own.
const StructuralEditSteps::Collection& StructuralEditSteps::destinationCollection(EditItemKind kind,
                                                                                  const std::string& itemId,
                                                                                  const EditDestination& destination,
                                                                                  const ConfigYAMLIndex& index) {
    // Dereferences `pageId` unchecked: each case must have refused a destination without a page
    // before calling this.
    const auto requiredPage = [&]() -> const Item& {
        const Item* page = index.item(EditItemKind::page, *destination.pageId);
        if (!page) throw EditRejection::targetMissing(EditItemKind::page, *destination.pageId);
        return *page;
    };
    switch (kind) {
        // Pages have one list for the whole deck, so a destination that names a page or a section
        // contradicts itself.
        case EditItemKind::page:
            if (destination.pageId) throw EditRejection::invalidDestination(destination.pageId);
            if (destination.sectionId) throw EditRejection::invalidDestination(destination.sectionId);
            return index.pages();
        case EditItemKind::section:
            if (destination.sectionId) throw EditRejection::invalidDestination(destination.sectionId);
            if (!destination.pageId) throw EditRejection::invalidDestination(itemId);
            return children(requiredPage(), index);
        case EditItemKind::button: {
            if (!destination.pageId) throw EditRejection::invalidDestination(itemId);
            // The page is looked up even when a section is given, so a missing page is reported
            // before a missing section.
            const Item& page = requiredPage();
            if (!destination.sectionId) return children(page, index);
            const Item* section = index.item(EditItemKind::section, *destination.sectionId);
            if (!section) throw EditRejection::targetMissing(EditItemKind::section, *destination.sectionId);
            // Both ids must agree. A destination with page `a` and a section whose parent is page
            // `b` is refused, instead of the section quietly deciding.
            if (section->parent != Parent::page(page.id)) {
                throw EditRejection::invalidDestination(destination.sectionId);
            }
            return children(*section, index);
        }
        // Chrome rows are not items of a list, so there is no place to insert or move one; they
        // fall to the throw below.
        case EditItemKind::chromeRow: break;
    }
    throw EditRejection::invalidDestination(std::nullopt);
}

const StructuralEditSteps::Collection& StructuralEditSteps::children(const Item& item, const ConfigYAMLIndex& index) {
    // Whatever is not a page is taken for a section, so callers may pass only these two kinds.
    const Parent parent = item.kind == EditItemKind::page ? Parent::page(item.id) : Parent::section(item.id);
    if (const Collection* collection = index.collection(parent)) return *collection;
    throw ConfigYAMLEditError::unsupportedLayout("The " + std::string(codec::rawText(item.kind)) + " '" + item.id +
                                                 "' (line " + lineNumber(item.firstLine) +
                                                 ") is written in flow style; write it one key per line to edit "
                                                 "its buttons.");
}

StructuralEditSteps::InsertionPlace StructuralEditSteps::insertionPlace(std::int64_t position,
                                                                        const Collection& collection,
                                                                        const std::string& itemId) {
    // No line means the position does not fit the list. The refusal names the item being placed,
    // not the list.
    const auto line = collection.insertionLine(position);
    if (!line) throw EditRejection::invalidDestination(itemId);
    // Every new item lines up with the first one, even where later items are indented otherwise.
    const int dashColumn = collection.items.empty() ? collection.keyColumn + 2 : collection.items.front().dashColumn;
    return {*line, dashColumn};
}

// Insert, delete, move ---------------------------------------------------------------------------

DeckText StructuralEditSteps::inserting(const EditItem& item, const EditDestination& destination,
                                        const IndexedText& text) const {
    // The destination, the sharing rules, the position and the emitter can each refuse the edit,
    // and all of them are asked before a line changes. The place also has to come before the
    // block, since the block is written for its dash column.
    const Collection& collection = destinationCollection(item.kind(), item.id(), destination, text.index);
    SharingRules::requireListEditable(collection);
    const InsertionPlace place = insertionPlace(destination.index, collection, item.id());
    EditedLines::Lines block = emitted(emitter.itemLines(item, place.dashColumn));
    // The emitted lines are new to the deck, so they take the deck's own line ending here.
    return splicing(EditedLines::withEnding(std::move(block), text.lineEnding), text, place.line, collection);
}

// Takes out everything the item owns. The index still describes the text before the removal, so a
// list size of 1 below means that the removed item was the last. The key then gets `[]`, because a
// YAML key with nothing after it holds null, not an empty list.
EditedLines StructuralEditSteps::removing(const Item& item, const IndexedText& text) const {
    SharingRules::requireRemovable(item);
    const Collection* collection = text.index.collection(item.parent);
    if (collection) SharingRules::requireListEditable(*collection);
    EditedLines lines(text);
    lines.erase(item.ownedRange);
    // The key line lies above the removed lines, so its number stays.
    if (collection && collection->items.size() == 1)
        lines.set(collection->keyLine, emptyListKeyLine(*collection, lines));
    return lines;
}

// Works as a removal followed by an insertion into the remaining text. With the list a, b, c,
// moving a to position 1 finds b, c left and gives b, a, c.
DeckText StructuralEditSteps::moving(const EditTarget& target, const EditDestination& destination,
                                     const IndexedText& text, const Reindexing& reindexed) const {
    const Item& item = located(target, text.index);
    SharingRules::requireMovable(item);
    const int dashColumn = item.dashColumn;
    // Copies the same range that `removing` erases, so no line is lost or doubled by the move.
    const EditedLines::Lines block = EditedLines(text).copy(item.ownedRange);
    // `text` and `item` may be gone from here on.
    const IndexedText& remaining = reindexed(removing(item, text).text());

    // The position counts the list without the moved item.
    const Collection& collection = destinationCollection(target.kind, target.id, destination, remaining.index);
    // `removing` has checked the list the item came from; this checks the one it goes to, which
    // can be another.
    SharingRules::requireListEditable(collection);
    const InsertionPlace place = insertionPlace(destination.index, collection, target.id);
    // The block shifts by the difference of the dash columns: from 4 to 8 every level moves 4 to
    // the right, and a negative difference moves it left.
    EditedLines::Lines shifted = emitted(emitter.reindented(block, place.dashColumn - dashColumn));
    // Moved lines keep their own line endings.
    return splicing(std::move(shifted), remaining, place.line, collection);
}

DeckText StructuralEditSteps::splicing(EditedLines::Lines block, const IndexedText& text, int line,
                                       const Collection& collection) {
    EditedLines lines(text);
    // Block items cannot follow a `[]` value in YAML, so the key line is opened first. Setting one
    // line leaves the numbering alone, and `line` still holds for the insertion.
    if (collection.isEmptyFlow) lines.set(collection.keyLine, blockListKeyLine(collection, lines));
    lines.insert(line, std::move(block));
    return lines.text();
}

// The list's key line ----------------------------------------------------------------------------

std::size_t StructuralEditSteps::keyColon(const Collection& collection, const EditedLines& lines) {
    // The page list has the key `pages`; the lists of pages and sections both use `buttons`, also
    // where a page's list holds sections.
    const std::string_view name = collection.parent.kind == Parent::Kind::pages ? "pages" : "buttons";
    return KeyLineRewrite::afterColon(lines[collection.keyLine], name, collection.keyColumn, collection.keyLine);
}

std::string StructuralEditSteps::blockListKeyLine(const Collection& collection, const EditedLines& lines) {
    const std::size_t colon = keyColon(collection, lines);
    // A copy is changed, so `lines` stays as it was when the brackets are not found and the edit
    // is refused.
    std::string line(lines[collection.keyLine]);
    if (!KeyLineRewrite::removeEmptyFlow(line, colon, '[', ']')) {
        throw ConfigYAMLEditError::unsupportedLayout("The empty list at line " + lineNumber(collection.keyLine) +
                                                     " is not written as [] after its key.");
    }
    return line;
}

std::string StructuralEditSteps::emptyListKeyLine(const Collection& collection, const EditedLines& lines) {
    // Called after the item's lines are erased; the key line is still found by its number because
    // it lies above them.
    return KeyLineRewrite::withEmptyFlow(lines[collection.keyLine], keyColon(collection, lines), "[]");
}

}  // namespace corvane
