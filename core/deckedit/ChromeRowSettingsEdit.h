#pragma once

#include "core/codec/JSONValue.h"
#include "core/deckedit/ConfigEditExpanding.h"
#include "core/editing/EditFieldValue.h"
#include "core/model/Config.h"
#include "core/model/SectionType.h"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The phone changes a live row's settings (Dock, Tabs, VS Code, Spaces) as an update of the
// chrome row whose id is the row's section type. Those settings live in the deck's top-level
// blocks, which the edit applier does not touch, so this expander checks each such update
// against the row's field table and turns it into a settings-block edit whose effect on the
// deck it computes here.
class ChromeRowSettingsEdit final : public ConfigEditExpanding {
public:
    using Fields = std::map<std::string, EditFieldValue>;

    // One settings edit per chrome-row update, in batch order; the first refusal refuses all.
    std::expected<std::vector<ConfigDocumentEdit>, EditRejection> expansions(
        const std::vector<EditOperation>& operations, const Config& deck) const override;

    // The row's kind when the fields may be set on it, checked field by field in ascending key
    // order; else the first refusal.
    static std::expected<SectionType, EditRejection> checked(const Fields& fields, std::string_view rowID,
                                                             const Config& deck);

    // The deck with the fields set in the kind's block; unchanged when the deck has no such
    // block or the changed block does not read back.
    static Config applying(const Fields& fields, SectionType kind, Config deck);

    // One field set inside a block: a flag or a text map set, a removal taken out; other kinds
    // of value change nothing, and no missing level of the path is created.
    static void setting(std::span<const std::string> path, const EditFieldValue& value, JSONObject& block);

    // The kind's block as a JSON object; nothing when the deck lacks it or for `buttons`.
    static std::optional<JSONObject> encodedBlock(SectionType kind, const Config& deck);
    // The deck with the kind's block read from `block`; nothing for `buttons` or when the block
    // does not decode.
    static std::optional<Config> replacingBlock(SectionType kind, const JSONValue& block, Config deck);

    // A desktop number in its canonical decimal form: "1", "12"; not "0", "01", "+1" or " 1".
    static bool isDesktopNumber(std::string_view text);
};

}  // namespace corvane
