#pragma once

#include "core/deckedit/ChromeRowSettingsChange.h"
#include "core/deckedit/ConfigYAMLBlockEmitter.h"
#include "core/deckedit/ConfigYAMLIndex.h"
#include "core/deckedit/DeckText.h"
#include "core/deckedit/IndexedText.h"
#include "core/deckedit/TopLevelBlockInsert.h"
#include "core/deckedit/internal/EditedLines.h"
#include "core/editing/EditFieldValue.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The structural editor's work on the deck's top-level settings blocks: adding a whole block
// ("dock", "tabs", …) that the deck lacks, and setting or removing single settings inside a
// chrome row's block, nested mappings included. A new setting goes next to its siblings in the
// order of the row's field table; an empty "{}" mapping is opened on its key line and written
// "{}" again when its last setting goes.
//
// Failures are thrown as ConfigYAMLEditError.
class TopLevelBlockSteps {
public:
    explicit TopLevelBlockSteps(const ConfigYAMLBlockEmitter& emitter) : emitter_(emitter) {}

    DeckText insertingTopLevelBlock(const TopLevelBlockInsert& insert, const IndexedText& text) const;
    // The change's fields in ascending key order, each written to the text the previous left.
    DeckText settingChromeRowSettings(const ChromeRowSettingsChange& change, const IndexedText& text) const;

private:
    using Key = ConfigYAMLIndex::Key;
    using Mapping = ConfigYAMLIndex::Mapping;

    // One field key set to a value (or removed) inside the top-level block `block`; `order` is
    // the field keys of the row's table.
    DeckText settingBlockKey(const std::string& fieldKey, const EditFieldValue& value, const std::string& block,
                             const std::vector<std::string>& order, const IndexedText& text) const;
    // The key of the mapping after which a new key `leaf` goes: its nearest earlier sibling
    // that the mapping has, else the mapping's last key.
    static const Key* siblingAnchor(std::string_view leaf, const std::vector<Key>& keys,
                                    const std::vector<std::string>& siblings);

    // The mapping's key line without, or again with, "{}" after its colon.
    static std::string blockMappingKeyLine(const Mapping& mapping, std::string_view name, const EditedLines& lines);
    static std::string emptyMappingKeyLine(const Mapping& mapping, std::string_view name, const EditedLines& lines);

    const ConfigYAMLBlockEmitter& emitter_;
};

}  // namespace corvane
