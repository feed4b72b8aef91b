/*
 * Applies a list of edits to a copy of the pages, in order, and returns the changed copy or the
 * first refusal. Insertion checks an item and places it, update rebuilds one record from its
 * fields, move takes an item out and places it again, and deletion just takes it out. The locate
 * helpers turn ids into indexes, which are good only until the next insertion or erasure. Groups
 * with a provider are found but refused as targets, and positions among a page's entries don't
 * count them.
 */
#include "core/editing/EditOperationApplier.h"

#include "core/codec/EnumCoding.h"
#include "core/editing/ButtonFieldDescriptors.h"
#include "core/editing/FieldUpdate.h"
#include "core/editing/IdentityRules.h"
#include "core/editing/PageFieldDescriptors.h"
#include "core/editing/SectionFieldDescriptors.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace corvane {
namespace {

using Pages = ConfigPages;
using Guess = EditOperationApplier::ButtonPageGuess;
using Step = std::expected<void, EditRejection>;
template <class T>
using Result = std::expected<T, EditRejection>;

// Lets a helper pass on a rejection whatever its own success type is: a failed Result<std::size_t>
// can't be returned directly where a Step is expected, but its error can be wrapped again.
std::unexpected<EditRejection> refuse(EditRejection rejection) { return std::unexpected(std::move(rejection)); }

// Iterator arithmetic takes a signed difference, so indexes are converted here instead of at each
// use.
std::ptrdiff_t offset(std::size_t index) { return static_cast<std::ptrdiff_t>(index); }

// A lone button counts as authored, and so does a group without a provider.
bool isAuthored(const ButtonItem& entry) { return entry.group() == nullptr || !entry.group()->provider; }

// ---- Locating items

Result<std::size_t> pageIndex(const std::string& id, const Pages& pages) {
    for (std::size_t index = 0; index < pages.size(); ++index) {
        if (pages[index].id == id) return index;
    }
    return refuse(EditRejection::targetMissing(EditItemKind::page, id));
}

// A destination page that doesn't exist is refused as a missing page target, not as an invalid
// destination.
Result<std::size_t> destinationPageIndex(const std::string& id, const Pages& pages) { return pageIndex(id, pages); }

// Indexes into the pages and into that page's entries. The second is a raw index that counts lone
// buttons and provider groups too.
struct SectionLocation {
    std::size_t page;
    std::size_t item;
};

Result<SectionLocation> locateSection(const std::string& id, const Pages& pages) {
    for (std::size_t page = 0; page < pages.size(); ++page) {
        const auto& entries = pages[page].buttons;
        for (std::size_t item = 0; item < entries.size(); ++item) {
            const ButtonGroup* group = entries[item].group();
            if (group == nullptr || group->id != id) continue;
            // The first group with the id decides. If it has a provider the search ends in a
            // refusal, even when a later group carries the same id.
            if (group->provider) return refuse(EditRejection::injectedReadOnly(id));
            return SectionLocation{page, item};
        }
    }
    return refuse(EditRejection::targetMissing(EditItemKind::section, id));
}

struct ButtonLocation {
    std::size_t page;
    std::size_t item;
    // The button's index among the members of the group at `item`; absent when the button is
    // the page entry itself.
    std::optional<std::size_t> member;
};

// The button on `page`, where it is.
std::optional<Result<ButtonLocation>> buttonOnPage(const std::string& id, const Pages& pages, std::size_t page) {
    const auto& entries = pages[page].buttons;
    for (std::size_t item = 0; item < entries.size(); ++item) {
        if (const ButtonConfig* button = entries[item].button()) {
            if (button->id == id) return ButtonLocation{page, item, std::nullopt};
            continue;
        }
        // An entry that is no button is taken to be a group, so the pointer is dereferenced
        // without a test.
        const ButtonGroup& group = *entries[item].group();
        for (std::size_t member = 0; member < group.buttons.size(); ++member) {
            if (group.buttons[member].id != id) continue;
            if (group.provider) return refuse(EditRejection::injectedReadOnly(id));
            return ButtonLocation{page, item, member};
        }
    }
    // No value means that the page doesn't hold the button and the search may go on. A refusal is
    // a value, so the caller can tell a read-only button from an absent one.
    return std::nullopt;
}

// The first button with that id in page order; on the guessed page first, which holds the
// only one when it holds one.
Result<ButtonLocation> locateButton(const std::string& id, const Pages& pages, const Guess* guess = nullptr) {
    if (guess && *guess) {
        // The guess is just a shortcut. No callable, no answer, an index past the last page or a
        // page without the button all lead to the full scan below.
        if (const std::optional<std::size_t> page = (*guess)(id); page && *page < pages.size()) {
            if (auto found = buttonOnPage(id, pages, *page)) return std::move(*found);
        }
    }
    for (std::size_t page = 0; page < pages.size(); ++page) {
        if (auto found = buttonOnPage(id, pages, page)) return std::move(*found);
    }
    return refuse(EditRejection::targetMissing(EditItemKind::button, id));
}

// Expects a location just found in these same pages. The reference is into their vectors, so
// inserting or erasing entries or members can leave it dangling.
ButtonConfig& buttonAt(const ButtonLocation& location, Pages& pages) {
    ButtonItem& entry = pages[location.page].buttons[location.item];
    if (location.member) return entry.group()->buttons[*location.member];
    return *entry.button();
}

// The entry index of section `sectionId` on page `page`, for a button placed into it.
Result<std::size_t> destinationSection(const std::string& sectionId, std::size_t page, const Pages& pages) {
    const auto& entries = pages[page].buttons;
    for (std::size_t item = 0; item < entries.size(); ++item) {
        const ButtonGroup* group = entries[item].group();
        if (group == nullptr || group->id != sectionId) continue;
        if (group->provider) return refuse(EditRejection::injectedReadOnly(sectionId));
        return item;
    }
    // The section isn't on the wanted page, so the other pages are searched merely to choose the
    // refusal: an id found elsewhere is an invalid destination, an id found nowhere is a missing
    // section.
    for (const ConfigPage& other : pages) {
        for (const ButtonItem& entry : other.buttons) {
            if (entry.group() != nullptr && entry.group()->id == sectionId) {
                return refuse(EditRejection::invalidDestination(sectionId));
            }
        }
    }
    return refuse(EditRejection::targetMissing(EditItemKind::section, sectionId));
}

// The raw entry index at which a new page entry goes when the destination index `k` counts
// authored entries only: just before the k-th authored entry, or just after the last one.
// Integration sections keep their places and are never counted.
std::optional<std::size_t> authoredInsertionPosition(std::int64_t k, const ConfigPage& page) {
    // With entries A, P, B, where P has a provider, this becomes 0, 2. Then k = 0 gives position
    // 0, k = 1 gives 2, so the new entry lands after P, and k = 2 gives 3.
    std::vector<std::size_t> authored;
    for (std::size_t index = 0; index < page.buttons.size(); ++index) {
        if (isAuthored(page.buttons[index])) authored.push_back(index);
    }
    // The sign is tested first, because a negative k would turn into a huge number in the unsigned
    // comparison. k may equal the number of authored entries, which means after the last one.
    if (k < 0 || static_cast<std::uint64_t>(k) > authored.size()) return std::nullopt;
    auto position = static_cast<std::size_t>(k);
    if (position < authored.size()) return authored[position];
    // Provider groups that follow the last authored entry stay behind the new one: for A, P and k
    // = 1 the position is 1. A page with provider groups alone takes the new entry at 0.
    return authored.empty() ? 0 : authored.back() + 1;
}

// The bound is inclusive because this checks insertion points, not elements: a list of three takes
// 0 to 3, and an empty list takes only 0.
bool isWithin(std::int64_t index, std::size_t count) {
    return index >= 0 && static_cast<std::uint64_t>(index) <= count;
}

// ---- Taking items out and putting them in

Result<EditItem> remove(const EditTarget& target, Pages& pages, const Guess* guess) {
    // Each case moves the record out first and erases its slot directly afterwards, so no emptied
    // record stays in the pages. Deletion drops the returned item, while a move hands it to place.
    switch (target.kind) {
        case EditItemKind::page: {
            auto index = pageIndex(target.id, pages);
            if (!index) return refuse(std::move(index.error()));
            EditItem item(std::move(pages[*index]));
            pages.erase(pages.begin() + offset(*index));
            return item;
        }
        case EditItemKind::section: {
            auto location = locateSection(target.id, pages);
            if (!location) return refuse(std::move(location.error()));
            auto& entries = pages[location->page].buttons;
            EditItem item(std::move(*entries[location->item].group()));
            entries.erase(entries.begin() + offset(location->item));
            return item;
        }
        case EditItemKind::button: {
            auto location = locateButton(target.id, pages, guess);
            if (!location) return refuse(std::move(location.error()));
            auto& entries = pages[location->page].buttons;
            // Moved out before either erase below, since the location still has to point at the
            // button here.
            EditItem item(std::move(buttonAt(*location, pages)));
            if (location->member) {
                // A section left without buttons stays on its page.
                auto& members = entries[location->item].group()->buttons;
                members.erase(members.begin() + offset(*location->member));
            } else {
                entries.erase(entries.begin() + offset(location->item));
            }
            return item;
        }
        case EditItemKind::chromeRow: break;
    }
    // Chrome rows are updated through their settings only; they are never moved or deleted.
    return refuse(EditRejection::invalidDestination(std::nullopt));
}

Step placePage(ConfigPage page, const EditDestination& destination, Pages& pages) {
    // Pages lie at the top level, so a destination that names a page or a section can't apply, and
    // the id it names goes into the refusal.
    if (destination.pageId) return refuse(EditRejection::invalidDestination(*destination.pageId));
    if (destination.sectionId) return refuse(EditRejection::invalidDestination(*destination.sectionId));
    // Counts all pages, and an index equal to their number appends. The check must come before the
    // insertion, which moves the page and does no range check of its own.
    if (!isWithin(destination.index, pages.size())) return refuse(EditRejection::invalidDestination(page.id));
    pages.insert(pages.begin() + destination.index, std::move(page));
    return {};
}

Step placeSection(ButtonGroup section, const EditDestination& destination, Pages& pages) {
    // A section is an entry of a page and can't lie inside another section, so its destination
    // needs a page id and no section id.
    if (destination.sectionId) return refuse(EditRejection::invalidDestination(*destination.sectionId));
    if (!destination.pageId) return refuse(EditRejection::invalidDestination(section.id));
    auto page = destinationPageIndex(*destination.pageId, pages);
    if (!page) return refuse(std::move(page.error()));
    auto& entries = pages[*page].buttons;
    // The index counts authored entries, whereas the insertion below needs the raw position. On a
    // page with A, P, B the accepted indexes are 0 to 2, although it has three entries.
    auto position = authoredInsertionPosition(destination.index, pages[*page]);
    if (!position) return refuse(EditRejection::invalidDestination(section.id));
    entries.insert(entries.begin() + offset(*position), ButtonItem(std::move(section)));
    return {};
}

Step placeButton(ButtonConfig button, const EditDestination& destination, Pages& pages) {
    // The page id is required even when a section id is given, because the section is then looked
    // up on that page.
    if (!destination.pageId) return refuse(EditRejection::invalidDestination(button.id));
    auto page = destinationPageIndex(*destination.pageId, pages);
    if (!page) return refuse(std::move(page.error()));
    auto& entries = pages[*page].buttons;
    if (destination.sectionId) {
        auto item = destinationSection(*destination.sectionId, *page, pages);
        if (!item) return refuse(std::move(item.error()));
        // A plain index into the section's own buttons.
        auto& members = entries[*item].group()->buttons;
        // No entry is skipped here: a provider group was already refused by destinationSection, so
        // index 2 really means behind the section's first two buttons.
        if (!isWithin(destination.index, members.size())) return refuse(EditRejection::invalidDestination(button.id));
        members.insert(members.begin() + destination.index, std::move(button));
        return {};
    }
    auto position = authoredInsertionPosition(destination.index, pages[*page]);
    if (!position) return refuse(EditRejection::invalidDestination(button.id));
    entries.insert(entries.begin() + offset(*position), ButtonItem(std::move(button)));
    return {};
}

// Owns the item, so the visitor gets mutable records and can move them into the pages. The
// record's type picks the rules for its destination.
Step place(EditItem item, const EditDestination& destination, Pages& pages) {
    struct Place {
        const EditDestination& destination;
        Pages& pages;
        Step operator()(ConfigPage& page) const { return placePage(std::move(page), destination, pages); }
        Step operator()(ButtonGroup& section) const { return placeSection(std::move(section), destination, pages); }
        Step operator()(ButtonConfig& button) const { return placeButton(std::move(button), destination, pages); }
    };
    return std::visit(Place{destination, pages}, item.value);
}

// ---- Field updates

// The action whose field table governs a button update: the action the update sets, inject
// when it removes the action, else the button's current one. A text that names no action
// keeps the current table; the field check then refuses the text itself.
ButtonAction actionAfterUpdate(const FieldUpdate::Changes& fields, ButtonAction current) {
    // Works on the requested fields alone, before anything is changed. With a stored action X, an
    // update without "action" yields X, and one that removes it yields inject.
    auto action = fields.find("action");
    if (action == fields.end()) return current;
    if (action->second.isRemove()) return ButtonAction::inject;
    if (const std::string* text = action->second.asText()) {
        return codec::enumFromRawText<ButtonAction>(*text).value_or(current);
    }
    // A value that is neither text nor a removal, such as a number, doesn't choose a table either.
    return current;
}

// Leaves out one page by position, not by id. The rest are full copies, which updatePage makes
// only when triggers are among the fields.
Pages otherPages(const Pages& pages, std::size_t except) {
    Pages others;
    others.reserve(pages.size());
    for (std::size_t index = 0; index < pages.size(); ++index) {
        if (index != except) others.push_back(pages[index]);
    }
    return others;
}

Step updatePage(const std::string& id, const FieldUpdate::Changes& fields, Pages& pages) {
    auto index = pageIndex(id, pages);
    if (!index) return refuse(std::move(index.error()));
    // The result is kept apart from the stored page until all checks have passed, so a refusal
    // returns before the assignment at the end.
    auto page = FieldUpdate::updated(pages[*index], EditItemKind::page, id, PageFieldDescriptors::fields(), fields);
    if (!page) return refuse(std::move(page.error()));
    // The beacon rules run just when this update touches the triggers; a change to other settings
    // isn't refused for triggers the page already had. The edited page is left out of the
    // comparison, as its stored triggers would otherwise count as a repetition of its own new
    // ones.
    if (fields.contains("triggers")) {
        if (auto check = IdentityRules::refuseUnscannableBeacon(page->triggers, id); !check) return check;
        auto check = IdentityRules::refuseRepeatedBeacon(page->triggers, otherPages(pages, *index), id);
        if (!check) return check;
    }
    pages[*index] = std::move(*page);
    return {};
}

Step updateSection(const std::string& id, const FieldUpdate::Changes& fields, Pages& pages) {
    auto location = locateSection(id, pages);
    if (!location) return refuse(std::move(location.error()));
    ButtonItem& entry = pages[location->page].buttons[location->item];
    auto section =
        FieldUpdate::updated(*entry.group(), EditItemKind::section, id, SectionFieldDescriptors::fields(), fields);
    if (!section) return refuse(std::move(section.error()));
    // Replaces the whole entry in place, so the section keeps its position on the page.
    entry = ButtonItem(std::move(*section));
    return {};
}

Step updateButton(const std::string& id, const FieldUpdate::Changes& fields, Pages& pages, const Guess* guess) {
    auto location = locateButton(id, pages, guess);
    if (!location) return refuse(std::move(location.error()));
    ButtonConfig& stored = buttonAt(*location, pages);
    // Decided before the update is built, because the field table depends on it: an update that
    // sets a new action together with other fields is checked against the table of the new action.
    ButtonAction action = actionAfterUpdate(fields, stored.resolvedAction());
    auto button =
        FieldUpdate::updated(stored, EditItemKind::button, id, ButtonFieldDescriptors::fields(action), fields);
    if (!button) return refuse(std::move(button.error()));
    // Checked on the updated button, so the rule sees the new steps together with the button's
    // other settings.
    if (fields.contains("steps")) {
        if (auto check = IdentityRules::refuseSelfReferencingStep(*button); !check) return check;
    }
    stored = std::move(*button);
    return {};
}

// Picks the updater by the target's kind. The guess goes to the button case alone, as pages and
// sections are found by a plain scan.
Step update(const EditTarget& target, const FieldUpdate::Changes& fields, Pages& pages, const Guess* guess) {
    switch (target.kind) {
        case EditItemKind::page: return updatePage(target.id, fields, pages);
        case EditItemKind::section: return updateSection(target.id, fields, pages);
        case EditItemKind::button: return updateButton(target.id, fields, pages, guess);
        case EditItemKind::chromeRow: break;
    }
    // Chrome-row settings live in the deck's settings blocks; the deck editor's expansions
    // change them, and the pages stay as they are.
    return {};
}

// ---- One operation

// `guess` only where `pages` are still the caller's.
Step applyOne(const EditOperation& operation, Pages& pages, const Guess* guess) {
    struct Apply {
        Pages& pages;
        const Guess* guess;
        Step operator()(const EditOperation::Insert& insert) const {
            // Checked before the destination is looked at, so an item that breaks this rule is
            // refused for it even if its destination is wrong too.
            if (auto check = IdentityRules::refuseHostDerivedValues(insert.item); !check) return check;
            return place(insert.item, insert.destination, pages);
        }
        Step operator()(const EditOperation::Update& update) const {
            // Qualified because the parameter named update hides the function of that name.
            return corvane::update(update.target, update.fields, pages, guess);
        }
        Step operator()(const EditOperation::Move& move) const {
            // The item leaves the pages before its destination is checked, so a refusal by place
            // leaves them without it. That is harmless to the caller because apply then drops its
            // working copy. With pages A, B, C, moving A to index 2 first leaves B, C and ends as
            // B, C, A.
            auto item = remove(move.target, pages, guess);
            if (!item) return refuse(std::move(item.error()));
            // The destination index counts positions on the list without the moved item.
            return place(std::move(*item), move.destination, pages);
        }
        Step operator()(const EditOperation::Delete& deletion) const {
            auto item = remove(deletion.target, pages, guess);
            if (!item) return refuse(std::move(item.error()));
            return {};
        }
    };
    return std::visit(Apply{pages, guess}, operation.value);
}

}  // namespace

std::expected<ConfigPages, EditRejection> EditOperationApplier::apply(const std::vector<EditOperation>& operations,
                                                                      const ConfigPages& pages,
                                                                      const ButtonPageGuess& guess) {
    // The edits go into this copy, so the list takes effect as a whole or not at all: if the third
    // operation is refused, the first two are dropped with it. An empty list returns the pages
    // unchanged.
    Pages working = pages;
    for (std::size_t at = 0; at < operations.size(); ++at) {
        // Later operations see pages the earlier ones changed, which the guess does not know.
        const Guess* pagesGuess = at == 0 ? &guess : nullptr;
        if (auto step = applyOne(operations[at], working, pagesGuess); !step) {
            return std::unexpected(std::move(step.error()));
        }
    }
    return working;
}

// Asks the same component that builds the updates, so callers can test a single value without
// applying an operation.
bool EditOperationApplier::accepts(const EditFieldValue& value, const FieldDescriptor& descriptor) {
    return FieldUpdate::accepts(value, descriptor);
}

}  // namespace corvane
