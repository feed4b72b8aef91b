#pragma once

#include "core/deckedit/ChromeRowSettingsChange.h"
#include "core/deckedit/TopLevelBlockInsert.h"
#include "core/editing/EditOperation.h"
#include "core/model/Config.h"
#include "core/model/PageChrome.h"

#include <string>
#include <variant>

namespace corvane {

// One edit of a checked write: one of the phone's operations, or one of the edits the
// chrome-row expansions add after them. Each states its effect on the decoded deck, which the
// checked write compares with the deck decoded from the edited text.
struct ConfigDocumentEdit {
    enum class Kind { client, insertTopLevelBlock, setPageChrome, setChromeRowSettings };

    // Set the "chrome" key of the page with this id.
    struct PageChromeSetting {
        std::string pageId;
        PageChrome chrome;
    };

    // In the order of `Kind`.
    std::variant<EditOperation, TopLevelBlockInsert, PageChromeSetting, ChromeRowSettingsChange> value;

    static ConfigDocumentEdit client(EditOperation operation);
    static ConfigDocumentEdit insertTopLevelBlock(TopLevelBlockInsert insert);
    static ConfigDocumentEdit setPageChrome(std::string pageId, PageChrome chrome);
    static ConfigDocumentEdit setChromeRowSettings(ChromeRowSettingsChange change);

    Kind kind() const { return static_cast<Kind>(value.index()); }

    // The payload of the matching case, or nullptr.
    const EditOperation* clientOperation() const { return std::get_if<EditOperation>(&value); }
    const TopLevelBlockInsert* topLevelBlock() const { return std::get_if<TopLevelBlockInsert>(&value); }
    const PageChromeSetting* pageChrome() const { return std::get_if<PageChromeSetting>(&value); }
    const ChromeRowSettingsChange* chromeRowSettings() const { return std::get_if<ChromeRowSettingsChange>(&value); }

    // The deck as this edit leaves it. A phone operation leaves it unchanged here: its effect
    // is computed with the edit operation applier instead. A block insert or settings change
    // applies its own `effect`; a page-chrome edit sets the chrome of the first page with the
    // id and nothing else (no such page: the deck unchanged). Never fails.
    Config intendedEffect(Config deck) const;
};

}  // namespace corvane
