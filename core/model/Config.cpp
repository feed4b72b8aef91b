#include "core/model/Config.h"

#include "core/codec/Coding.h"

#include <algorithm>
#include <iterator>

namespace corvane {

template struct codec::RecordCoding<Config>;

bool Config::operator==(const Config&) const = default;

std::vector<ConfigPage> Config::resolvedPages() const {
    std::vector<ConfigPage> visiblePages;
    std::ranges::copy_if(pages, std::back_inserter(visiblePages), &ConfigPage::isVisible);
    return visiblePages;
}

std::size_t Config::shownButtonCount() const {
    std::size_t count = 0;
    for (const ConfigPage& page : pages) count += page.shownButtonCount();
    return count;
}

namespace {

// The first button with `id` among a page's entries, looking into each group at its place.
template <class Entries>
auto* findButton(Entries& entries, std::string_view id) {
    for (auto& entry : entries) {
        if (auto* button = entry.button()) {
            if (button->id == id) return button;
            continue;
        }
        for (auto& member : entry.group()->buttons) {
            if (member.id == id) return &member;
        }
    }
    return static_cast<decltype(entries.front().button())>(nullptr);
}

}  // namespace

std::optional<ButtonConfig> Config::applyButtonUpdate(std::string_view buttonId, const ButtonUpdate& updates) {
    // Found by reading, so that only the page that holds the button is written: the pages
    // before it stay shared with the decks that share them.
    const ConfigPages& shared = pages;
    for (std::size_t index = 0; index < shared.size(); ++index) {
        if (!findButton(shared[index].buttons, buttonId)) continue;
        ButtonConfig* button = findButton(pages[index].buttons, buttonId);
        button->apply(updates);
        return *button;
    }
    return std::nullopt;
}

std::optional<AIConfig> Config::phoneAI() const {
    if (!ai) return std::nullopt;
    return ai->withoutSecrets();
}

JSONValue Config::phoneJSON() const {
    JSONValue deck = codec::encodeJSON(*this);
    if (ai && ai->hasSecrets()) deck.asObject().set("ai", codec::encodeJSON(*phoneAI()));
    return deck;
}

}  // namespace corvane
