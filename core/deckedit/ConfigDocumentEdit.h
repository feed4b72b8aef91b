#pragma once

#include "core/deckedit/ChromeRowSettingsChange.h"
#include "core/deckedit/TopLevelBlockInsert.h"
#include "core/editing/EditOperation.h"
#include "core/model/Config.h"
#include "core/model/PageChrome.h"
#include "core/model/SectionType.h"

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvane {

// One edit of a checked write: one of the phone's operations, or one of the edits the
// chrome-row expansions add after them. Each states its effect on the decoded deck, which the
// checked write compares with the deck decoded from the edited text.
struct ConfigDocumentEdit {
    enum class Kind { client, insertTopLevelBlock, setPageChrome, setChromeRowSettings, addSectionOrderEntry };

    // Set the "chrome" key of the page with this id.
    struct PageChromeSetting {
        std::string pageId;
        PageChrome chrome;
    };

    // A live row joins the deck's "sectionOrder" right before its first "buttons" entry, or at
    // its end. A deck without a section order already shows every row, and one that lists the
    // row already keeps its order: both stay as they are.
    struct SectionOrderEntry {
        SectionType kind;
    };

    // In the order of `Kind`.
    using Payload =
        std::variant<EditOperation, TopLevelBlockInsert, PageChromeSetting, ChromeRowSettingsChange, SectionOrderEntry>;
    Payload value;

    // Defined in ConfigDocumentEdit.cpp, so that copying an edit compiles once.
    explicit ConfigDocumentEdit(Payload payload);
    ConfigDocumentEdit(const ConfigDocumentEdit& other);
    ConfigDocumentEdit(ConfigDocumentEdit&& other) noexcept;
    ConfigDocumentEdit& operator=(const ConfigDocumentEdit& other);
    ConfigDocumentEdit& operator=(ConfigDocumentEdit&& other) noexcept;
    ~ConfigDocumentEdit();

    static ConfigDocumentEdit client(EditOperation operation);
    static ConfigDocumentEdit insertTopLevelBlock(TopLevelBlockInsert insert);
    static ConfigDocumentEdit setPageChrome(std::string pageId, PageChrome chrome);
    static ConfigDocumentEdit setChromeRowSettings(ChromeRowSettingsChange change);
    static ConfigDocumentEdit addSectionOrderEntry(SectionType kind);

    Kind kind() const { return static_cast<Kind>(value.index()); }

    // The payload of the matching case, or nullptr.
    const EditOperation* clientOperation() const { return std::get_if<EditOperation>(&value); }
    const TopLevelBlockInsert* topLevelBlock() const { return std::get_if<TopLevelBlockInsert>(&value); }
    const PageChromeSetting* pageChrome() const { return std::get_if<PageChromeSetting>(&value); }
    const ChromeRowSettingsChange* chromeRowSettings() const { return std::get_if<ChromeRowSettingsChange>(&value); }
    const SectionOrderEntry* sectionOrderEntry() const { return std::get_if<SectionOrderEntry>(&value); }

    // The deck as this edit leaves it. A phone operation leaves it unchanged here: its effect
    // is computed with the edit operation applier instead. A block insert or settings change
    // applies its own `effect`; a page-chrome edit sets the chrome of the first page with the
    // id and nothing else (no such page: the deck unchanged); a section-order entry extends the
    // order as described there. Never fails.
    Config intendedEffect(Config deck) const;

    // Where a section-order entry for `kind` goes in `order`; nothing when it stays as it is.
    static std::optional<std::size_t> sectionOrderPosition(const std::vector<SectionType>& order, SectionType kind);
};

}  // namespace corvane
