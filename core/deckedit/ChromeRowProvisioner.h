#pragma once

#include "core/codec/Coding.h"
#include "core/codec/JSONValue.h"
#include "core/deckedit/ConfigEditExpanding.h"
#include "core/deckedit/TopLevelBlockInsert.h"
#include "core/model/Config.h"
#include "core/model/ConfigPage.h"
#include "core/model/SectionType.h"

#include <set>
#include <string>
#include <vector>

namespace corvane {

// A page shows a live row (Dock apps, browser tabs, VS Code windows, Spaces) only when the deck
// has that row's top-level settings block. When a batch makes a page list a row whose block is
// missing, this expander adds the block with its default settings (and the row to the deck's
// section order when the deck has one), and pins the rows of every page that shows "all enabled
// rows" (chrome true) to the rows enabled before the edit, so that those pages look the same
// afterwards.
class ChromeRowProvisioner final : public ConfigEditExpanding {
public:
    // The raw values of the row kinds in order: "dock", "tabs", "vscode", "spaces".
    static const std::vector<std::string>& chromeKeys();

    // No edits when the batch does not apply (the checked write refuses it itself) or when every
    // listed row has its block. Never refuses.
    std::expected<std::vector<ConfigDocumentEdit>, EditRejection> expansions(
        const std::vector<EditOperation>& operations, const Config& deck) const override;

    // The row kinds, in row-kind order, that some page's chrome lists and whose block the deck
    // lacks. Pages whose chrome is a flag or absent list nothing.
    static std::vector<SectionType> missingKinds(const ConfigPages& pages, const Config& deck);
    // Whether the deck has the kind's settings block; `buttons` never is a row.
    static bool isEnabled(SectionType kind, const Config& deck);

    // The insert of the kind's default block: after the last row block the deck has, else
    // before "pages".
    static TopLevelBlockInsert sectionInsert(SectionType kind);
    // The default block's content as the deck file holds it.
    static JSONValue defaultValue(SectionType kind);
    // The deck with the kind's default block; nothing else changes.
    static Config addingDefaultSection(SectionType kind, Config deck);

    template <class Record>
    static JSONValue jsonValue(const Record& record) {
        return codec::encodeJSON(record);
    }

private:
    static std::set<SectionType> enabledKinds(const Config& deck);
    // Whether the operation inserts, changes, moves or deletes a page.
    static bool changesPages(const EditOperation& operation);
};

}  // namespace corvane
