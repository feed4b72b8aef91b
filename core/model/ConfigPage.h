#pragma once

#include "core/codec/Record.h"
#include "core/model/ButtonConfig.h"
#include "core/model/ButtonItem.h"
#include "core/model/CopyOnWriteList.h"
#include "core/model/GroupedButtonSection.h"
#include "core/model/PageChrome.h"
#include "core/model/PageFlattening.h"
#include "core/model/PageType.h"
#include "core/model/TranscriptionData.h"
#include "core/model/Trigger.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// A button as a page lists it, without a copy: the button as the page holds it and the group
// that lists it, if any.
struct ListedButton {
    const ButtonConfig* button = nullptr;
    const ButtonGroup* group = nullptr;

    // The button as the page's flattened lists carry it (stamped with its group's id and colour).
    ButtonConfig copy() const { return group ? PageFlattening::stamped(*group, *button) : *button; }
};

// One page of the deck: its entries (buttons and groups) in display order, its layout, the
// triggers that switch the phone to it and the live rows it shows. Absent settings stay
// absent; the accessors resolve them.
struct ConfigPage {
    std::string id{};
    // Shown in the phone's page indicator.
    std::optional<std::string> label{};
    // Raw layout text; see pageType().
    std::optional<std::string> type{};
    PageEntries buttons{};
    std::optional<std::vector<Trigger>> triggers{};
    // "any" or "all"; carried, not interpreted, here.
    std::optional<std::string> triggerMatch{};
    std::optional<PageChrome> chrome{};
    // The order of the page's groups that set none of their own: "alpha" or deck order.
    std::optional<std::string> sortOrder{};
    std::optional<bool> visible{};
    std::optional<bool> enabled{};
    // Filled by the configuration service when it loads the deck.
    std::optional<std::vector<TranscriptionData>> transcriptions{};

    bool isVisible() const { return visible.value_or(true); }
    bool isEnabled() const { return enabled.value_or(true); }
    // Whether the page shows any live row.
    bool showChrome() const { return chrome && chrome->showsAnyRow(); }
    // "list" gives a list; anything else, or nothing, a grid of buttons.
    PageType pageType() const;

    // ---- Flattened views; none looks at "enabled" or at the page's own "visible".

    // The buttons the phone shows, in display order: hidden buttons and groups left out,
    // group members stamped with their group's id and colour and sorted as the group says.
    std::vector<ButtonConfig> allButtons(const LabelCollator& collator = LabelCollator::current()) const;
    // The number of allButtons(), copying nothing.
    std::size_t shownButtonCount() const;
    // Every button of the page, hidden ones and members of hidden groups included.
    std::vector<ButtonConfig> allButtonsIncludingHidden(const LabelCollator& collator = LabelCollator::current()) const;
    // Where the first of allButtonsIncludingHidden() with the id is, copying nothing.
    std::optional<ListedButton> findButtonIncludingHidden(
        std::string_view id, const LabelCollator& collator = LabelCollator::current()) const;
    // The number of shown buttons left when a checked toggleChecked button filters out the
    // unchecked toggle buttons, with the phone's unconfirmed checked states (button id →
    // checked) taking precedence over the stored ones.
    std::int64_t filteredButtonCount(const std::map<std::string, bool>& optimisticStates) const;
    // One display section per shown entry; lone buttons get "item-<position>", counting all
    // entries, hidden ones included.
    std::vector<GroupedButtonSection> groupedButtons(const LabelCollator& collator = LabelCollator::current()) const;

    bool operator==(const ConfigPage&) const;
};

// A deck's pages, shared between copies of the deck.
using ConfigPages = CopyOnWriteList<ConfigPage>;

template <>
struct codec::Record<ConfigPage> {
    static constexpr auto fields = codec::fields(
        codec::required("id", &ConfigPage::id), codec::optional("label", &ConfigPage::label),
        codec::optional("type", &ConfigPage::type), codec::required("buttons", &ConfigPage::buttons),
        codec::optional("triggers", &ConfigPage::triggers), codec::optional("triggerMatch", &ConfigPage::triggerMatch),
        codec::optional("chrome", &ConfigPage::chrome), codec::optional("sortOrder", &ConfigPage::sortOrder),
        codec::optional("visible", &ConfigPage::visible), codec::optional("enabled", &ConfigPage::enabled),
        codec::optional("transcriptions", &ConfigPage::transcriptions));
};

// Compiled once, in ConfigPage.cpp.
extern template struct codec::RecordCoding<ConfigPage>;

}  // namespace corvane
