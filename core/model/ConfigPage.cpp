/*
 * Turns a page's mixed list of buttons and groups into flat lists, counts, a search result and
 * display sections. Each walk takes the entries in display order and tells the two kinds apart by
 * item.button(), which is null for a group. Stamping and sorting of group members is left to
 * PageFlattening. The counts and the search reach their results without the sorted lists, so a
 * change to the visibility or order rules has to be made in them too.
 */
#include "core/model/ConfigPage.h"

#include "core/codec/Coding.h"

#include <algorithm>
#include <iterator>

namespace corvane {

template struct codec::RecordCoding<ConfigPage>;

bool ConfigPage::operator==(const ConfigPage&) const = default;

using PageFlattening::Members;

PageType ConfigPage::pageType() const {
    if (type) {
        if (auto layout = codec::enumFromRawText<PageType>(*type)) return *layout;
    }
    return PageType::buttons;
}

std::vector<ButtonConfig> ConfigPage::allButtons(const LabelCollator& collator) const {
    std::vector<ButtonConfig> result;
    for (const ButtonItem& item : buttons) {
        if (const ButtonConfig* button = item.button()) {
            // Visibility is tested inside this branch, not in the outer condition: a hidden button
            // would otherwise fall through to the else, which dereferences item.group().
            if (button->isVisible()) result.push_back(*button);
        } else if (const ButtonGroup* group = item.group(); group->isVisible()) {
            std::ranges::move(PageFlattening::stampedMembers(*group, sortOrder, Members::shownOnly, collator),
                              std::back_inserter(result));
        }
    }
    return result;
}

std::size_t ConfigPage::shownButtonCount() const {
    std::size_t count = 0;
    for (const ButtonItem& item : buttons) {
        if (const ButtonConfig* button = item.button()) {
            if (button->isVisible()) ++count;
        } else if (const ButtonGroup* group = item.group(); group->isVisible()) {
            // Has to agree with Members::shownOnly. A visible group of three members, one of them
            // hidden, adds 2; a hidden group adds nothing.
            count += static_cast<std::size_t>(std::ranges::count_if(group->buttons, &ButtonConfig::isVisible));
        }
    }
    return count;
}

std::vector<ButtonConfig> ConfigPage::allButtonsIncludingHidden(const LabelCollator& collator) const {
    std::vector<ButtonConfig> result;
    for (const ButtonItem& item : buttons) {
        if (const ButtonConfig* button = item.button()) {
            result.push_back(*button);
        } else {
            std::ranges::move(
                PageFlattening::stampedMembers(*item.group(), sortOrder, Members::includingHidden, collator),
                std::back_inserter(result));
        }
    }
    return result;
}

// The result points into this page's entries, so it must not outlive them.
std::optional<ListedButton> ConfigPage::findButtonIncludingHidden(std::string_view id,
                                                                  const LabelCollator& collator) const {
    for (const ButtonItem& item : buttons) {
        if (const ButtonConfig* button = item.button()) {
            if (button->id == id) return ListedButton{button, nullptr};
            continue;
        }
        // The first namesake of the group's sorted list: the least label, the earliest of equals.
        const ButtonGroup& group = *item.group();
        const bool byLabel = PageFlattening::sortsByLabel(group, sortOrder);
        const ButtonConfig* first = nullptr;
        for (const ButtonConfig& member : group.buttons) {
            if (member.id != id) continue;
            // With labels B, A, A under one id, sorting by label picks the second member: the
            // third is not less than it. In deck order the first match, B, stays.
            if (!first || (byLabel && collator.ascending(member.label, first->label))) first = &member;
        }
        // A match here ends the search even if a later entry holds a lesser label, because sorting
        // never crosses entries.
        if (first) return ListedButton{first, &group};
    }
    return std::nullopt;
}

namespace {

// The buttons allButtons() lists, in no particular order.
std::vector<ButtonConfig> shownButtonsUnsorted(const PageEntries& items) {
    std::vector<ButtonConfig> result;
    for (const ButtonItem& item : items) {
        if (const ButtonConfig* button = item.button()) {
            if (button->isVisible()) result.push_back(*button);
        } else if (const ButtonGroup* group = item.group(); group->isVisible()) {
            PageFlattening::appendStampedMembers(*group, Members::shownOnly, result);
        }
    }
    return result;
}

}  // namespace

std::int64_t ConfigPage::filteredButtonCount(const std::map<std::string, bool>& optimisticStates) const {
    const std::vector<ButtonConfig> shown = shownButtonsUnsorted(buttons);
    auto isChecked = [&](const ButtonConfig& button) {
        // A state found in the map wins even when it is false, so a button stored as checked then
        // counts as unchecked.
        if (auto optimistic = optimisticStates.find(button.id); optimistic != optimisticStates.end()) {
            return optimistic->second;
        }
        return button.checked.value_or(false);
    };
    // A checked toggleChecked button turns the filter on, but only toggle buttons are filtered
    // out. Take one checked toggleChecked button, one checked and one unchecked toggle, and one
    // button with another action: 3 of the 4 remain. With the toggleChecked button unchecked, all
    // 4 count.
    auto filterActive = std::ranges::any_of(shown, [&](const ButtonConfig& button) {
        return button.resolvedAction() == ButtonAction::toggleChecked && isChecked(button);
    });
    if (!filterActive) return static_cast<std::int64_t>(shown.size());
    return std::ranges::count_if(shown, [&](const ButtonConfig& button) {
        return button.resolvedAction() != ButtonAction::toggle || isChecked(button);
    });
}

std::vector<GroupedButtonSection> ConfigPage::groupedButtons(const LabelCollator& collator) const {
    std::vector<GroupedButtonSection> sections;
    for (std::size_t position = 0; position < buttons.size(); ++position) {
        const ButtonItem& item = buttons[position];
        if (const ButtonConfig* button = item.button()) {
            if (!button->isVisible()) continue;
            // Uses the entry's position, not the number of sections so far, so hiding an earlier
            // entry leaves the later ids unchanged.
            sections.push_back({.id = "item-" + std::to_string(position), .buttons = {*button}});
        } else if (const ButtonGroup* group = item.group(); group->isVisible()) {
            // A visible group gets its section even when all its members are hidden.
            sections.push_back({
                .id = group->id,
                .label = group->label,
                .color = group->color,
                .buttons = PageFlattening::stampedMembers(*group, sortOrder, Members::shownOnly, collator),
                .triggers = group->triggers,
                .triggerMatch = group->triggerMatch,
                .collapsed = group->isCollapsed(),
                .hasMore = group->hasPagination(),
                .totalCount = group->totalCount,
            });
        }
    }
    return sections;
}

}  // namespace corvane
