/*
 * Turns chrome-row updates into settings-block edits, after checking them. expansions picks those
 * updates out of a batch, checked resolves the row id and tests the fields through fieldRefusal,
 * and the resulting edit carries both the raw fields and an effect that calls applying. applying
 * works through JSON: encodedBlock encodes the typed block, setting changes one key at a time, and
 * replacingBlock decodes the result back. The checks come first because setting and applying have
 * no way to report trouble and simply leave the block or deck as it was.
 */
#include "core/deckedit/ChromeRowSettingsEdit.h"

#include "core/codec/Coding.h"
#include "core/editing/ChromeRowFieldDescriptors.h"
#include "core/editing/ChromeRowKinds.h"
#include "core/editing/EditOperationApplier.h"
#include "core/editing/EditingEnumDisplay.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>

namespace corvane {

namespace {

// Every refusal of a row's settings: what happened, " Nothing was changed. ", what to do next;
// no target id.
EditRejection refusal(EditRejection::Code code, std::string_view text, std::string_view next) {
    return EditRejection{code, EditRejection::compose(text, next), std::nullopt};
}

constexpr auto quoted = &EditRejection::quoted;

// Two tests are needed: the id must be the raw text of a section type, and that type must be a row
// kind. The buttons type passes the first test and fails the second.
std::optional<SectionType> chromeRow(std::string_view rowID) {
    auto kind = codec::enumFromRawText<SectionType>(rowID);
    if (!kind || std::ranges::find(ChromeRowKinds::all(), *kind) == ChromeRowKinds::all().end()) return std::nullopt;
    return kind;
}

// An absent block and one that does not encode to an object both give nullopt, so callers have one
// case to handle.
template <class Block>
std::optional<JSONObject> objectOf(const std::optional<Block>& block) {
    if (!block) return std::nullopt;
    JSONValue encoded = codec::encodeJSON(*block);
    if (!encoded.isObject()) return std::nullopt;
    return std::move(encoded.asObject());
}

// The target is assigned only after decoding succeeds, so a failure leaves the old block in place.
template <class Block>
bool decodeInto(std::optional<Block>& block, const JSONValue& value) {
    auto decoded = codec::decodeJSON<Block>(value);
    if (!decoded) return false;
    block = std::move(*decoded);
    return true;
}

// The check of one field against the row's table and block.
std::optional<EditRejection> fieldRefusal(const std::string& key, const EditFieldValue& value, SectionType kind,
                                          const JSONObject& block) {
    const std::string label(editingLabel(kind));
    const auto& table = ChromeRowFieldDescriptors::fields(kind);
    auto descriptor = std::ranges::find(table, key, &FieldDescriptor::key);
    // An unknown key must be refused here, since the later checks dereference the descriptor.
    if (descriptor == table.end()) {
        return refusal(EditRejection::Code::unknownField,
                       "The " + label + " row has no setting called " + quoted(key) + ".",
                       "Update Corvane on your iPhone and your computer, then try again.");
    }
    if (!EditOperationApplier::accepts(value, *descriptor)) {
        return refusal(EditRejection::Code::invalidValue,
                       "That value doesn't work for the " + label + " row's " + quoted(descriptor->label) + ".",
                       "Check the value and try again.");
    }
    // A removal passes without its container, because setting leaves the block alone when a level
    // of the path is missing. Any other value would be dropped silently there, so it is refused
    // here.
    if (!value.isRemove() && !ChromeRowFieldDescriptors::hasContainer(key, block)) {
        const std::string container = ChromeRowFieldDescriptors::pathKeys(key).front();
        return refusal(
            EditRejection::Code::invalidValue,
            "The " + label + " row doesn't show " + container + ", so " + quoted(descriptor->label) + " can't be set.",
            "Adding " + container + " to Tabs isn't available in the app yet.");
    }
    if (const auto* labels = value.asMap(); labels != nullptr && kind == SectionType::spaces) {
        for (const auto& [name, _] : *labels) {
            if (ChromeRowSettingsEdit::isDesktopNumber(name)) continue;
            return refusal(EditRejection::Code::invalidValue,
                           "Spaces labels are named by desktop number, so " + quoted(name) + " can't be used.",
                           "Use 1, 2, 3, and so on.");
        }
    }
    return std::nullopt;
}

JSONValue textMap(const EditFieldValue::StringMap& map) {
    JSONObject object;
    for (const auto& [key, text] : map) object.append(key, JSONValue(text));
    return JSONValue(std::move(object));
}

}  // namespace

std::expected<std::vector<ConfigDocumentEdit>, EditRejection> ChromeRowSettingsEdit::expansions(
    const std::vector<EditOperation>& operations, const Config& deck) const {
    std::vector<ConfigDocumentEdit> edits;
    for (const EditOperation& operation : operations) {
        const auto* update = std::get_if<EditOperation::Update>(&operation.value);
        if (update == nullptr || update->target.kind != EditItemKind::chromeRow) continue;
        // Every update is checked against the deck as passed in, so one update in the batch does
        // not see the changes of an earlier one.
        auto kind = checked(update->fields, update->target.id, deck);
        if (!kind) return std::unexpected(std::move(kind.error()));
        // The effect gets its own copies of kind and fields, so it does not depend on the batch
        // still being there when it runs.
        edits.push_back(ConfigDocumentEdit::setChromeRowSettings(ChromeRowSettingsChange{
            .kind = *kind,
            .fields = update->fields,
            .effect = [kind = *kind,
                       fields = update->fields](Config given) { return applying(fields, kind, std::move(given)); },
        }));
    }
    return edits;
}

std::expected<SectionType, EditRejection> ChromeRowSettingsEdit::checked(const Fields& fields, std::string_view rowID,
                                                                         const Config& deck) {
    auto kind = chromeRow(rowID);
    if (!kind) {
        return std::unexpected(refusal(EditRejection::Code::targetMissing, "That row is no longer in the deck.",
                                       "Refresh the page and try again."));
    }
    auto block = encodedBlock(*kind, deck);
    if (!block) {
        return std::unexpected(refusal(EditRejection::Code::targetMissing,
                                       "The " + std::string(editingLabel(*kind)) + " row is no longer in the deck.",
                                       "Refresh the page and try again."));
    }
    // The map's order is ascending by key, which is the order the fields are checked in.
    for (const auto& [key, value] : fields) {
        if (auto rejection = fieldRefusal(key, value, *kind, *block)) return std::unexpected(std::move(*rejection));
    }
    return *kind;
}

// The block is encoded once, all fields are set in it, and it is decoded once at the end, so a
// failed decode discards them all together. deck is copied into replacingBlock, which keeps the
// original here to return in that case.
Config ChromeRowSettingsEdit::applying(const Fields& fields, SectionType kind, Config deck) {
    auto block = encodedBlock(kind, deck);
    if (!block) return deck;
    for (const auto& [key, value] : fields) setting(ChromeRowFieldDescriptors::pathKeys(key), value, *block);
    auto changed = replacingBlock(kind, JSONValue(std::move(*block)), deck);
    if (!changed) return deck;
    return std::move(*changed);
}

// Walks the path one level per call: for {"a", "b"} it finds the object under "a" and calls itself
// with {"b"}, which changes that key in place. Because nested points into block, sibling keys are
// kept and nothing has to be written back.
void ChromeRowSettingsEdit::setting(std::span<const std::string> path, const EditFieldValue& value, JSONObject& block) {
    if (path.empty()) return;
    const std::string& key = path.front();
    if (path.size() > 1) {
        JSONValue* nested = block.find(key);
        if (nested == nullptr || !nested->isObject()) return;
        setting(path.subspan(1), value, nested->asObject());
        return;
    }
    // asBool gives a pointer, so the test asks whether the value is a flag, not whether it is
    // true; a false flag is written as false.
    if (const bool* flag = value.asBool()) {
        block.set(key, JSONValue(*flag));
    } else if (const auto* map = value.asMap()) {
        block.set(key, textMap(*map));
    } else if (value.isRemove()) {
        block.erase(key);
    }
}

std::optional<JSONObject> ChromeRowSettingsEdit::encodedBlock(SectionType kind, const Config& deck) {
    switch (kind) {
        case SectionType::dock: return objectOf(deck.dock);
        case SectionType::tabs: return objectOf(deck.tabs);
        case SectionType::vscode: return objectOf(deck.vscode);
        case SectionType::spaces: return objectOf(deck.spaces);
        case SectionType::buttons: break;
    }
    return std::nullopt;
}

std::optional<Config> ChromeRowSettingsEdit::replacingBlock(SectionType kind, const JSONValue& block, Config deck) {
    bool replaced = false;
    switch (kind) {
        case SectionType::dock: replaced = decodeInto(deck.dock, block); break;
        case SectionType::tabs: replaced = decodeInto(deck.tabs, block); break;
        case SectionType::vscode: replaced = decodeInto(deck.vscode, block); break;
        case SectionType::spaces: replaced = decodeInto(deck.spaces, block); break;
        case SectionType::buttons: break;
    }
    if (!replaced) return std::nullopt;
    return deck;
}

bool ChromeRowSettingsEdit::isDesktopNumber(std::string_view text) {
    // The canonical form has no sign and no leading zero, so it starts with 1 to 9.
    if (text.empty() || text.front() < '1' || text.front() > '9') return false;
    // from_chars stops at the first character that is not a digit: "12a" yields 12 with end before
    // the "a", and the end test refuses it. A number above 9223372036854775807 sets error instead,
    // so it is refused too.
    std::int64_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace corvane
