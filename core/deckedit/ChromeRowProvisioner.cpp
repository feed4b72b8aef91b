/*
 * Works out the extra document edits a batch needs when it leaves a page listing a chrome row
 * whose settings block the deck lacks. expansions runs the batch on the deck's pages, asks
 * missingKinds for the gaps, and returns block inserts and section-order entries first, then
 * chrome settings for the pages whose chrome is true. sectionInsert pairs the JSON to write with a
 * function that makes the same change to a decoded deck. The deck passed to expansions is only
 * read: results come back as edits, and the class declares no fields of its own.
 */
#include "core/deckedit/ChromeRowProvisioner.h"

#include "core/editing/ChromeRowKinds.h"
#include "core/editing/EditOperationApplier.h"
#include "core/model/BrowserTabsConfig.h"
#include "core/model/DockConfig.h"
#include "core/model/SpacesConfig.h"
#include "core/model/VSCodeConfig.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <variant>

namespace corvane {

namespace {

// Chrome can be absent, a flag or a list of rows; flag() is read only after isFlag() has confirmed
// the flag form, and a false flag does not count.
bool showsEveryEnabledRow(const ConfigPage& page) {
    return page.chrome && page.chrome->isFlag() && page.chrome->flag();
}

}  // namespace

const std::vector<std::string>& ChromeRowProvisioner::chromeKeys() {
    // Built on the first call and then shared, so the returned reference stays valid for later
    // callers.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> raw;
        for (SectionType kind : ChromeRowKinds::all()) raw.emplace_back(codec::rawText(kind));
        return raw;
    }();
    return keys;
}

bool ChromeRowProvisioner::changesPages(const EditOperation& operation) {
    return std::visit(
        [](const auto& step) {
            if constexpr (std::is_same_v<std::decay_t<decltype(step)>, EditOperation::Insert>) {
                return step.item.kind() == EditItemKind::page;
            } else {
                return step.target.kind == EditItemKind::page;
            }
        },
        operation.value);
}

std::expected<std::vector<ConfigDocumentEdit>, EditRejection> ChromeRowProvisioner::expansions(
    const std::vector<EditOperation>& operations, const Config& deck) const {
    // Only an operation on a page changes which pages there are and what rows they list: a
    // batch without one leaves every page's rows as they are, so when the deck lists no missing
    // row now, the batch's pages list none either, and the batch need not be applied to tell.
    if (std::ranges::none_of(operations, changesPages) && missingKinds(deck.pages, deck).empty()) return {};
    // Rows are judged on the pages as the batch leaves them, so a page that the batch inserts
    // counts and one it deletes does not.
    auto pages = EditOperationApplier::apply(operations, deck.pages);
    if (!pages) return {};
    const std::vector<SectionType> missing = missingKinds(*pages, deck);
    if (missing.empty()) return {};

    std::vector<ConfigDocumentEdit> edits;
    for (SectionType kind : missing) {
        edits.push_back(ConfigDocumentEdit::insertTopLevelBlock(sectionInsert(kind)));
        // A deck with its own section order shows only the rows it lists.
        if (deck.sectionOrder) edits.push_back(ConfigDocumentEdit::addSectionOrderEntry(kind));
    }

    // Taken from the deck before the edit, so the kinds added above are left out. With dock alone
    // enabled and tabs being added, a page with chrome true gets rows computed from {dock}, and
    // tabs does not newly appear on it.
    const std::set<SectionType> enabledBefore = enabledKinds(deck);
    const std::vector<SectionType> order = deck.resolvedSectionOrder();
    for (const ConfigPage& page : *pages) {
        if (!showsEveryEnabledRow(page)) continue;
        edits.push_back(
            ConfigDocumentEdit::setPageChrome(page.id, PageChrome::fromRows(page.chrome->rows(order, enabledBefore))));
    }
    return edits;
}

std::vector<SectionType> ChromeRowProvisioner::missingKinds(const ConfigPages& pages, const Config& deck) {
    std::set<SectionType> listed;
    for (const ConfigPage& page : pages) {
        if (!page.chrome || page.chrome->isFlag()) continue;
        listed.insert(page.chrome->listedRows().begin(), page.chrome->listedRows().end());
    }
    std::vector<SectionType> missing;
    for (SectionType kind : ChromeRowKinds::all()) {
        // listed is a set, so a row listed on several pages still gives one missing entry.
        if (listed.contains(kind) && !isEnabled(kind, deck)) missing.push_back(kind);
    }
    return missing;
}

bool ChromeRowProvisioner::isEnabled(SectionType kind, const Config& deck) {
    switch (kind) {
        case SectionType::dock: return deck.dockEnabled();
        case SectionType::tabs: return deck.tabsEnabled();
        case SectionType::vscode: return deck.vscodeEnabled();
        case SectionType::spaces: return deck.spacesEnabled();
        case SectionType::buttons: return false;
    }
    return false;
}

// The effect captures kind by value because it runs after this call has returned.
TopLevelBlockInsert ChromeRowProvisioner::sectionInsert(SectionType kind) {
    return TopLevelBlockInsert{
        .key = std::string(codec::rawText(kind)),
        .value = defaultValue(kind),
        .afterLastOf = chromeKeys(),
        .elseBefore = "pages",
        .effect = [kind](Config deck) { return addingDefaultSection(kind, std::move(deck)); },
    };
}

// Must stay in step with addingDefaultSection: the checked write compares the deck decoded from
// the edited text, which contains this value, with the deck that function builds. VS Code and
// Spaces start as an empty object, matching their default-constructed configs there.
JSONValue ChromeRowProvisioner::defaultValue(SectionType kind) {
    switch (kind) {
        case SectionType::dock: return jsonValue(DockConfig::defaultValue());
        case SectionType::tabs: return jsonValue(BrowserTabsConfig::defaultValue());
        case SectionType::vscode:
        case SectionType::spaces:
        case SectionType::buttons: break;
    }
    return JSONValue(JSONObject{});
}

// Only the block changes; the section order gets its own edit, since an insert writes the block
// alone.
Config ChromeRowProvisioner::addingDefaultSection(SectionType kind, Config deck) {
    switch (kind) {
        case SectionType::dock: deck.dock = DockConfig::defaultValue(); break;
        case SectionType::tabs: deck.tabs = BrowserTabsConfig::defaultValue(); break;
        case SectionType::vscode: deck.vscode = VSCodeConfig{}; break;
        case SectionType::spaces: deck.spaces = SpacesConfig{}; break;
        case SectionType::buttons: break;
    }
    return deck;
}

std::set<SectionType> ChromeRowProvisioner::enabledKinds(const Config& deck) {
    std::set<SectionType> enabled;
    for (SectionType kind : ChromeRowKinds::all()) {
        if (isEnabled(kind, deck)) enabled.insert(kind);
    }
    return enabled;
}

}  // namespace corvane
