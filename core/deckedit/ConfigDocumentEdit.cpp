/*
 * Builds document edits and computes what each does to a decoded deck. The named factories wrap
 * their argument in the payload variant, and intendedEffect dispatches on the payload's kind:
 * block inserts and settings changes carry their own effect function, while page chrome and
 * section order are worked out by helpers here. The deck is taken and returned by value along the
 * way, so the result of one edit can be handed to the next.
 */
#include "core/deckedit/ConfigDocumentEdit.h"

#include <algorithm>
#include <utility>

namespace corvane {

namespace {

// An edit built without an effect states none: the deck stays as it is, so a text change the
// edit did make fails the checked write's comparison instead of ending the process.
Config applied(const std::function<Config(Config)>& effect, Config deck) {
    if (!effect) return deck;
    return effect(std::move(deck));
}

Config withPageChrome(Config deck, const ConfigDocumentEdit::PageChromeSetting& setting) {
    auto page = std::ranges::find(deck.pages, setting.pageId, &ConfigPage::id);
    if (page != deck.pages.end()) page->chrome = setting.chrome;
    return deck;
}

Config withSectionOrderEntry(Config deck, SectionType kind) {
    if (!deck.sectionOrder) return deck;
    auto& order = *deck.sectionOrder;
    // With order {dock, buttons} and kind tabs the position is 1, giving {dock, tabs, buttons}.
    // With {dock} alone it is also 1, which is the end, so the row is appended.
    if (auto position = ConfigDocumentEdit::sectionOrderPosition(order, kind)) {
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(*position), kind);
    }
    return deck;
}

}  // namespace

ConfigDocumentEdit::ConfigDocumentEdit(Payload payload) : value(std::move(payload)) {}
ConfigDocumentEdit::ConfigDocumentEdit(const ConfigDocumentEdit& other) = default;
ConfigDocumentEdit::ConfigDocumentEdit(ConfigDocumentEdit&& other) noexcept = default;
ConfigDocumentEdit& ConfigDocumentEdit::operator=(const ConfigDocumentEdit& other) = default;
ConfigDocumentEdit& ConfigDocumentEdit::operator=(ConfigDocumentEdit&& other) noexcept = default;
ConfigDocumentEdit::~ConfigDocumentEdit() = default;

ConfigDocumentEdit ConfigDocumentEdit::client(EditOperation operation) {
    return ConfigDocumentEdit(std::move(operation));
}

ConfigDocumentEdit ConfigDocumentEdit::insertTopLevelBlock(TopLevelBlockInsert insert) {
    return ConfigDocumentEdit(std::move(insert));
}

ConfigDocumentEdit ConfigDocumentEdit::setPageChrome(std::string pageId, PageChrome chrome) {
    return ConfigDocumentEdit(PageChromeSetting{std::move(pageId), std::move(chrome)});
}

ConfigDocumentEdit ConfigDocumentEdit::setChromeRowSettings(ChromeRowSettingsChange change) {
    return ConfigDocumentEdit(std::move(change));
}

ConfigDocumentEdit ConfigDocumentEdit::addSectionOrderEntry(SectionType kind) {
    return ConfigDocumentEdit(SectionOrderEntry{kind});
}

std::optional<std::size_t> ConfigDocumentEdit::sectionOrderPosition(const std::vector<SectionType>& order,
                                                                    SectionType kind) {
    if (std::ranges::find(order, kind) != order.end()) return std::nullopt;
    // When there is no buttons entry, find returns end() and the difference is the order's size,
    // which is still a valid place to insert.
    return static_cast<std::size_t>(std::ranges::find(order, SectionType::buttons) - order.begin());
}

Config ConfigDocumentEdit::intendedEffect(Config deck) const {
    // kind() is the variant's index cast to Kind, so the enumerators and the Payload alternatives
    // must keep the same order; otherwise the getters dereferenced below would return nullptr.
    switch (kind()) {
        case Kind::client: return deck;
        case Kind::insertTopLevelBlock: return applied(topLevelBlock()->effect, std::move(deck));
        case Kind::setPageChrome: return withPageChrome(std::move(deck), *pageChrome());
        case Kind::setChromeRowSettings: return applied(chromeRowSettings()->effect, std::move(deck));
        case Kind::addSectionOrderEntry: return withSectionOrderEntry(std::move(deck), sectionOrderEntry()->kind);
    }
    return deck;
}

}  // namespace corvane
