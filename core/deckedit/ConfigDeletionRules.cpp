/*
 * Decides whether a batch that has already been applied must still be refused for what it does to
 * the deck as a whole. rejection leaves early when no operation is a deletion or a step update,
 * then checks updated chains, then the deletions in batch order, then whether pages remain; the
 * first hit is returned. Two snapshots are used: names, deleted buttons and the navigation bar
 * come from the original deck, while surviving buttons and chains come from the result. The
 * lookups return pointers into those snapshots, which must outlive them.
 */
#include "core/deckedit/ConfigDeletionRules.h"

#include "core/codec/EnumCoding.h"
#include "core/deckedit/internal/DeckItems.h"
#include "core/editing/EditingEnumDisplay.h"
#include "core/model/SectionType.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace corvane {
namespace {

const ConfigPage* firstPage(const ConfigPages& pages, const std::string& id) {
    auto found = std::ranges::find(pages, id, &ConfigPage::id);
    return found == pages.end() ? nullptr : &*found;
}

// Entries without a group give a null pointer and are skipped; with duplicate ids the first group
// in page order wins.
const ButtonGroup* firstGroup(const ConfigPages& pages, const std::string& id) {
    for (const ConfigPage& page : pages) {
        for (const ButtonItem& entry : page.buttons) {
            const ButtonGroup* group = entry.group();
            if (group != nullptr && group->id == id) return group;
        }
    }
    return nullptr;
}

std::unordered_set<std::string> idsOf(const std::vector<const ButtonConfig*>& buttons) {
    std::unordered_set<std::string> ids;
    for (const ButtonConfig* button : buttons) ids.insert(button->id);
    return ids;
}

bool runs(const ButtonConfig& chain, const std::string& buttonId) {
    return std::ranges::any_of(chain.resolvedSteps(), [&](const ChainStep& step) { return step.buttonId == buttonId; });
}

// An update that sets a button's chain steps must leave every step running a button that the
// edited deck holds.
std::optional<EditRejection> missingStepButton(const std::vector<EditOperation>& operations,
                                               const ConfigPages& result) {
    // Known ids come from the finished pages, so a step may name a button inserted anywhere in the
    // same batch, even after the update.
    const std::vector<const ButtonConfig*> buttons = DeckItems::buttonsOf(result);
    const std::unordered_set<std::string> known = idsOf(buttons);
    for (const EditOperation& operation : operations) {
        const auto* update = std::get_if<EditOperation::Update>(&operation.value);
        if (update == nullptr || update->target.kind != EditItemKind::button || !update->fields.contains("steps"))
            continue;
        auto chain = std::ranges::find(buttons, update->target.id, &ButtonConfig::id);
        // The chain can be gone from the result, for instance when the batch also deletes it; then
        // it has no steps left to check.
        if (chain == buttons.end()) continue;
        const std::vector<ChainStep> steps = (*chain)->resolvedSteps();
        for (std::size_t index = 0; index < steps.size(); ++index) {
            // Steps are numbered from 1 in the refusal: a missing button at index 2 is reported as
            // step 3.
            if (!known.contains(steps[index].buttonId)) return EditRejection::missingChainStep(index + 1, (*chain)->id);
        }
    }
    return std::nullopt;
}

// An operation that only these rules look at: a delete, or an update of a button's steps.
bool concernsTheRules(const EditOperation& operation) {
    if (std::holds_alternative<EditOperation::Delete>(operation.value)) return true;
    const auto* update = std::get_if<EditOperation::Update>(&operation.value);
    return update != nullptr && update->target.kind == EditItemKind::button && update->fields.contains("steps");
}

}  // namespace

std::optional<EditRejection> ConfigDeletionRules::rejection(const std::vector<EditOperation>& operations,
                                                            const Config& original, const ConfigPages& result) {
    // Without such an operation nothing can be refused, and the deck's buttons need no walk.
    if (std::ranges::none_of(operations, concernsTheRules)) return std::nullopt;
    if (auto missing = missingStepButton(operations, result)) return missing;

    const std::vector<const ButtonConfig*> remaining = DeckItems::buttonsOf(result);
    const std::unordered_set<std::string> remainingIDs = idsOf(remaining);
    // Chains are taken from the result, so a button may be deleted together with the chain that
    // runs it, or in the same batch that takes its step out of the chain.
    std::vector<const ButtonConfig*> chains;
    std::ranges::copy_if(remaining, std::back_inserter(chains),
                         [](const ButtonConfig* button) { return !button->resolvedSteps().empty(); });

    const EditTarget* lastDeleted = nullptr;
    for (const EditOperation& operation : operations) {
        const auto* deletion = std::get_if<EditOperation::Delete>(&operation.value);
        if (deletion == nullptr) continue;
        const EditTarget& target = deletion->target;
        lastDeleted = &target;

        // The deletion has already taken the page out of the result, so both the navigation check
        // and the name use the original deck.
        if (target.kind == EditItemKind::page && DeckItems::navigationBarOpens(original, target.id))
            return EditRejection::deleteNavPage(targetName(target, original.pages), target.id);

        // A deleted page or section takes its buttons with it, so each of them is tested against
        // the remaining chains.
        for (const ButtonConfig* removed : removedButtons(target, original.pages)) {
            // A button that shares its id with one that stays is still reachable by its chains.
            if (remainingIDs.contains(removed->id)) continue;
            auto chain = std::ranges::find_if(chains, [&](const ButtonConfig* c) { return runs(*c, removed->id); });
            if (chain == chains.end()) continue;
            if (target.kind == EditItemKind::button)
                return EditRejection::deleteChainStep(DeckItems::nameOf(*removed), DeckItems::nameOf(**chain),
                                                      target.id);
            // Here the target is a page or section, so the refusal names the container as well as
            // the button inside it.
            return EditRejection::deleteChainStepContainer(
                targetName(target, original.pages), DeckItems::nameOf(*removed), DeckItems::nameOf(**chain), target.id);
        }
    }

    // Tested after the loop so that a more specific refusal of a deletion comes first. The id
    // reported is that of the batch's last deletion; without a deletion an empty result is not
    // refused here.
    if (lastDeleted != nullptr && result.empty()) return EditRejection::deleteLastPage(lastDeleted->id);
    return std::nullopt;
}

std::string ConfigDeletionRules::targetName(const EditTarget& target, const ConfigPages& pages) {
    switch (target.kind) {
        case EditItemKind::page:
            if (const ConfigPage* page = firstPage(pages, target.id)) return DeckItems::nameOf(*page);
            break;
        case EditItemKind::section:
            if (const ButtonGroup* group = firstGroup(pages, target.id)) return DeckItems::nameOf(*group);
            break;
        case EditItemKind::button: {
            const std::vector<const ButtonConfig*> buttons = DeckItems::buttonsOf(pages);
            auto button = std::ranges::find(buttons, target.id, &ButtonConfig::id);
            if (button != buttons.end()) return DeckItems::nameOf(**button);
            break;
        }
        case EditItemKind::chromeRow:
            // A chrome row needs no lookup in the pages: its id is the section type's raw text.
            if (auto section = codec::enumFromRawText<SectionType>(target.id))
                return std::string(editingLabel(*section));
            break;
    }
    return target.id;
}

// Pages and sections are matched by the first one with the id, while a button id collects every
// button that carries it.
std::vector<const ButtonConfig*> ConfigDeletionRules::removedButtons(const EditTarget& target,
                                                                     const ConfigPages& pages) {
    std::vector<const ButtonConfig*> removed;
    switch (target.kind) {
        case EditItemKind::page:
            if (const ConfigPage* page = firstPage(pages, target.id)) return DeckItems::buttonsOf(*page);
            break;
        case EditItemKind::section:
            if (const ButtonGroup* group = firstGroup(pages, target.id)) {
                for (const ButtonConfig& member : group->buttons) removed.push_back(&member);
            }
            break;
        case EditItemKind::button:
            std::ranges::copy_if(DeckItems::buttonsOf(pages), std::back_inserter(removed),
                                 [&](const ButtonConfig* button) { return button->id == target.id; });
            break;
        case EditItemKind::chromeRow: break;
    }
    return removed;
}

}  // namespace corvane
