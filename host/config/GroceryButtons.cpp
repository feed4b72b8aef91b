/*
 * Builds the button for a scanned barcode, finds one already in a deck, and works out the inserts
 * that place a new one. Nothing here changes the deck: insertOperations only describes the edits,
 * with positions counted in the deck it is given. Page and group names match in any letter case,
 * barcodes only exactly.
 */
#include "host/config/GroceryButtons.h"

#include "core/editing/EditItemID.h"
#include "host/config/ShownButtons.h"

#include <QtCore/QString>

#include <algorithm>

namespace corvane::GroceryButtons {

namespace {

QString lowered(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower();
}

// All ids are tried before any label, so a later page with the id "groceries" wins over an earlier
// one merely labelled "Groceries".
const ConfigPage* findPage(const Config& deck, std::string_view pageText) {
    const QString wanted = lowered(pageText);
    for (const ConfigPage& page : deck.pages) {
        if (lowered(page.id) == wanted) return &page;
    }
    for (const ConfigPage& page : deck.pages) {
        if (page.label && lowered(*page.label) == wanted) return &page;
    }
    return nullptr;
}

}  // namespace

ButtonConfig groceryButton(const std::optional<std::string>& productName, const std::string& barcode) {
    ButtonConfig button;
    button.id = "grocery_" + barcode;
    // Only an absent name falls back to the barcode; an empty one still counts as a name, here and
    // for the colour and the check mark.
    button.label = productName.value_or(barcode);
    button.icon = "bag.fill";
    button.color = productName ? "#10B981" : "#EF4444";
    button.action = "toggle";
    button.checked = productName.has_value();
    button.metadata = std::map<std::string, std::string>{{"barcode", barcode}, {"source", "barcode_scan"}};
    return button;
}

std::optional<ButtonConfig> findByBarcode(const Config& deck, std::string_view barcode) {
    return ShownButtons::first(deck, [&](const ButtonConfig& button) {
        if (!button.metadata) return false;
        const auto found = button.metadata->find("barcode");
        return found != button.metadata->end() && found->second == barcode;
    });
}

std::vector<EditOperation> insertOperations(const ButtonConfig& button, std::string_view pageText,
                                            const std::optional<std::string>& groupId, const Config& deck) {
    const ConfigPage* page = findPage(deck, pageText);
    if (!page) {
        ConfigPage created;
        // The id is made here rather than on insertion, because the second operation must name the
        // page that the first one creates.
        created.id = EditItemID::generate(EditItemKind::page);
        created.label = std::string(pageText);
        const std::string pageId = created.id;
        return {EditOperation::insert(std::move(created),
                                      EditDestination{.index = static_cast<std::int64_t>(deck.pages.size())}),
                EditOperation::insert(button, EditDestination{.pageId = pageId, .index = 0})};
    }
    // Places are counted without the provider groups: a page holding a button, a provider group
    // and another button gives index 2, not 3.
    std::vector<const ButtonItem*> ownItems;
    for (const ButtonItem& item : page->buttons) {
        if (const ButtonGroup* group = item.group(); group && group->provider) continue;
        ownItems.push_back(&item);
    }
    if (groupId) {
        const QString wanted = lowered(*groupId);
        for (const ButtonItem* item : ownItems) {
            const ButtonGroup* group = item->group();
            if (!group || lowered(group->id) != wanted) continue;
            return {EditOperation::insert(button,
                                          EditDestination{.pageId = page->id,
                                                          .sectionId = group->id,
                                                          .index = static_cast<std::int64_t>(group->buttons.size())})};
        }
    }
    // Also reached when the requested group is not among the page's own entries: the button then
    // goes on the page itself.
    return {EditOperation::insert(
        button, EditDestination{.pageId = page->id, .index = static_cast<std::int64_t>(ownItems.size())})};
}

}  // namespace corvane::GroceryButtons
