// A deck text and a batch of edit operations, run as the checked write runs them: the chrome-row
// expansions, the edit operation applier and the verification rules refuse or let the batch
// through, then the deck editor writes it into the text. The edited text must decode to exactly
// the deck that the applier and the edits' stated effects give, or the editor must refuse the
// batch; a text that means another deck aborts. The deck kept between edits (KeptDeck) runs the
// same batch and must decide as the whole text does: the same text, index, deck and refusal, and
// its id counts must pass exactly the decks that full validation passes. The editor, which
// follows the index of each text a batch makes, must give what it gives when it parses each anew.
//
// Input: the deck text up to the first NUL byte (YAML text holds none), then the bytes that
// choose the batch. A deck alone, as the seeds from the test fixtures are, chooses its batch
// from a generator seeded with its own text.

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "core/deckedit/ChromeRowProvisioner.h"
#include "core/deckedit/ChromeRowSettingsEdit.h"
#include "core/deckedit/ConfigDeletionRules.h"
#include "core/deckedit/ConfigDocumentEdit.h"
#include "core/deckedit/ConfigItemIDRules.h"
#include "core/deckedit/ConfigVisibilityRules.h"
#include "core/deckedit/ConfigYAMLEditor.h"
#include "core/deckedit/ConfigYAMLIndex.h"
#include "core/deckedit/DeckIds.h"
#include "core/deckedit/KeptDeck.h"
#include "core/deckedit/TextIndexing.h"
#include "core/editing/ButtonFieldDescriptors.h"
#include "core/editing/ChromeRowFieldDescriptors.h"
#include "core/editing/EditOperation.h"
#include "core/editing/EditOperationApplier.h"
#include "core/editing/PageFieldDescriptors.h"
#include "core/editing/SectionFieldDescriptors.h"
#include "core/model/Config.h"
#include "core/services/ConfigValidator.h"
#include "core/yaml/Parser.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace corvane;

// Texts that are easy to write wrongly as YAML.
const std::vector<std::string> texts = {"",
                                        "A",
                                        "yes",
                                        "123",
                                        "1.5",
                                        "null",
                                        "~",
                                        "two\nlines",
                                        "trailing\n",
                                        "kept\n\n",
                                        "\n",
                                        "  lead",
                                        "tail  ",
                                        "# hash",
                                        "a: b",
                                        "- dash",
                                        "'single'",
                                        "\"double\"",
                                        "&anchor",
                                        "*alias",
                                        "!tag",
                                        "{x}",
                                        "[y]",
                                        "%",
                                        "@at",
                                        "ümlaut ✓",
                                        "😀 party",
                                        "tab\there",
                                        "cr\r\nlf",
                                        "p\nq\n",
                                        "indented\n  x",
                                        "line1\nline2",
                                        "...",
                                        "---",
                                        "key: |",
                                        std::string(150, 'w')};

class BatchChooser {
public:
    BatchChooser(FuzzedDataProvider& choices, const Config& deck) : choices_(choices), deck_(deck) {
        for (const ConfigPage& page : deck.pages) {
            pages_.push_back(page.id);
            for (const ButtonItem& entry : page.buttons) {
                if (const ButtonGroup* group = entry.group()) {
                    sections_.push_back({page.id, group->id});
                    for (const ButtonConfig& member : group->buttons) buttons_.push_back(member.id);
                } else {
                    buttons_.push_back(entry.button()->id);
                }
            }
        }
    }

    std::vector<EditOperation> batch() {
        std::vector<EditOperation> operations;
        const int count = choices_.ConsumeIntegralInRange(1, 3);
        for (int i = 0; i < count; ++i) operations.push_back(operation());
        return operations;
    }

private:
    EditOperation operation() {
        switch (choices_.ConsumeIntegralInRange(0, 6)) {
            case 0: return EditOperation::insert(newItem(), destination(newKind_));
            case 1: return EditOperation::delete_(target());
            case 2: {
                const EditTarget moved = target();
                return EditOperation::move(moved, destination(moved.kind));
            }
            case 3: {
                static const std::vector<std::string> rows = {"dock", "tabs", "vscode", "spaces", "buttons"};
                const std::string row = pick(rows);
                const auto kind = codec::enumFromRawText<SectionType>(row).value_or(SectionType::dock);
                return EditOperation::update({EditItemKind::chromeRow, row},
                                             fields(ChromeRowFieldDescriptors::fields(kind)));
            }
            default: {
                const EditTarget updated = target();
                return EditOperation::update(updated, fields(descriptorsOf(updated.kind)));
            }
        }
    }

    EditItem newItem() {
        const std::string id = "fz" + std::to_string(++counter_);
        switch (choices_.ConsumeIntegralInRange(0, 3)) {
            case 0: newKind_ = EditItemKind::page; return ConfigPage{.id = id, .label = pick(texts)};
            case 1: newKind_ = EditItemKind::section; return ButtonGroup{.id = id, .label = pick(texts)};
            default:
                newKind_ = EditItemKind::button;
                return ButtonConfig{.id = id, .label = pick(texts), .prompt = pick(texts), .action = "inject"};
        }
    }

    EditTarget target() {
        switch (choices_.ConsumeIntegralInRange(0, 5)) {
            case 0: return {EditItemKind::page, pickOr(pages_)};
            case 1: return {EditItemKind::section, sections_.empty() ? "none" : pick(sections_).second};
            default: return {EditItemKind::button, pickOr(buttons_)};
        }
    }

    EditDestination destination(EditItemKind kind) {
        const auto position = [&](std::size_t count) {
            return choices_.ConsumeIntegralInRange<std::int64_t>(0, static_cast<std::int64_t>(count) + 1);
        };
        if (kind == EditItemKind::page || deck_.pages.empty())
            return {std::nullopt, std::nullopt, position(pages_.size())};
        if (kind == EditItemKind::button && !sections_.empty() && choices_.ConsumeBool()) {
            const auto& [pageId, sectionId] = pick(sections_);
            return {pageId, sectionId, position(4)};
        }
        const ConfigPage& page = deck_.pages[choices_.ConsumeIntegralInRange<std::size_t>(0, deck_.pages.size() - 1)];
        return {page.id, std::nullopt, position(page.buttons.size())};
    }

    const std::vector<FieldDescriptor>& descriptorsOf(EditItemKind kind) {
        if (kind == EditItemKind::page) return PageFieldDescriptors::fields();
        if (kind == EditItemKind::section) return SectionFieldDescriptors::fields();
        static const std::vector<ButtonAction> actions = {ButtonAction::inject, ButtonAction::keystroke,
                                                          ButtonAction::ai,     ButtonAction::chain,
                                                          ButtonAction::cycle,  ButtonAction::restApi};
        return ButtonFieldDescriptors::fields(pick(actions));
    }

    std::map<std::string, EditFieldValue> fields(const std::vector<FieldDescriptor>& descriptors) {
        std::map<std::string, EditFieldValue> fields;
        if (descriptors.empty()) return fields;
        const int count = choices_.ConsumeIntegralInRange(1, 3);
        for (int i = 0; i < count; ++i) {
            const FieldDescriptor& descriptor = pick(descriptors);
            fields.insert_or_assign(descriptor.key, value(descriptor.kind));
        }
        return fields;
    }

    EditFieldValue value(const FieldValueKind& kind) {
        if (choices_.ConsumeIntegralInRange(0, 7) == 0) return EditFieldValue::remove();
        switch (kind.tag()) {
            case FieldValueKind::Case::bool_: return EditFieldValue::boolean(choices_.ConsumeBool());
            case FieldValueKind::Case::integer: return EditFieldValue::integer(choices_.ConsumeIntegralInRange(-2, 40));
            case FieldValueKind::Case::number:
                return EditFieldValue::number(choices_.ConsumeIntegralInRange(-4, 40) / 4.0);
            case FieldValueKind::Case::enumeration:
                if (!kind.choices().empty() && choices_.ConsumeBool())
                    return EditFieldValue::text(pick(kind.choices()).value);
                return EditFieldValue::text(pick(texts));
            case FieldValueKind::Case::choiceSet:
            case FieldValueKind::Case::list: return EditFieldValue::strings({pick(texts), pick(texts)});
            case FieldValueKind::Case::map: return EditFieldValue::map({{pick(texts), pick(texts)}});
            default: return EditFieldValue::text(pick(texts));
        }
    }

    template <class T>
    const T& pick(const std::vector<T>& values) {
        return values[choices_.ConsumeIntegralInRange<std::size_t>(0, values.size() - 1)];
    }
    std::string pickOr(const std::vector<std::string>& ids) { return ids.empty() ? "none" : pick(ids); }

    FuzzedDataProvider& choices_;
    const Config& deck_;
    std::vector<std::string> pages_;
    std::vector<std::pair<std::string, std::string>> sections_;
    std::vector<std::string> buttons_;
    EditItemKind newKind_ = EditItemKind::button;
    int counter_ = 0;
};

[[noreturn]] void fail(const char* what, std::string_view text, std::string_view edited) {
    std::fprintf(stderr, "deck_edit_fuzz: %s\n---- deck\n%.*s\n---- edited\n%.*s\n", what,
                 static_cast<int>(text.size()), text.data(), static_cast<int>(edited.size()), edited.data());
    std::abort();
}

// The batch's document edits: its operations, then the expansions of each expander in the
// order the checked write runs them. Nothing when an expander refuses.
std::optional<std::vector<ConfigDocumentEdit>> documentEdits(const std::vector<EditOperation>& operations,
                                                             const Config& deck) {
    std::vector<ConfigDocumentEdit> edits;
    for (const EditOperation& operation : operations) edits.push_back(ConfigDocumentEdit::client(operation));
    const ChromeRowProvisioner provisioner;
    const ChromeRowSettingsEdit settings;
    for (const ConfigEditExpanding* expander :
         {static_cast<const ConfigEditExpanding*>(&provisioner), static_cast<const ConfigEditExpanding*>(&settings)}) {
        auto expansions = expander->expansions(operations, deck);
        if (!expansions) return std::nullopt;
        edits.insert(edits.end(), expansions->begin(), expansions->end());
    }
    return edits;
}

// Whether the applier and the verification rules let the batch through.
bool passesTheRules(const std::vector<EditOperation>& operations, const Config& deck) {
    auto pages = EditOperationApplier::apply(operations, deck.pages);
    if (!pages) return false;
    if (ConfigItemIDRules::rejection(ConfigItemIDRules::newIDs(operations), deck, {}, {})) return false;
    if (ConfigDeletionRules::rejection(operations, deck, *pages)) return false;
    return !ConfigVisibilityRules::rejection(operations, deck, *pages);
}

// The deck the edits ask for: the applier's pages for each operation in turn, the stated
// effect of every other edit.
std::optional<Config> intendedDeck(const std::vector<ConfigDocumentEdit>& edits, Config deck) {
    for (const ConfigDocumentEdit& edit : edits) {
        if (const EditOperation* operation = edit.clientOperation()) {
            auto pages = EditOperationApplier::apply({*operation}, deck.pages);
            if (!pages) return std::nullopt;
            deck.pages = std::move(*pages);
        } else {
            deck = edit.intendedEffect(std::move(deck));
        }
    }
    return deck;
}

// The bytes that choose the batch and the outside save: those after the deck, else a stream
// drawn from its text.
std::string batchChoices(std::string_view input, std::string_view text) {
    if (input.size() > text.size() + 1) return std::string(input.substr(text.size() + 1));
    std::mt19937 generator(static_cast<std::uint32_t>(std::hash<std::string_view>{}(text)));
    std::string choices(64, '\0');
    for (char& c : choices) c = static_cast<char>(generator());
    return choices;
}

// What full validation of a decoded deck decides, without the host's rule on the server port.
bool passesValidation(const Config& deck) {
    return deck.version == Config::supportedVersion && !deck.pages.empty() && ConfigValidator::validate(deck) &&
           std::ranges::any_of(deck.pages, [](const ConfigPage& page) { return page.isVisible(); });
}

// The kept deck of the text runs the batch: what it gives must be what the whole text gives,
// and what it verifies from the changed pages and its id counts what the whole text's
// verification decides.
void compareKeptDeck(std::string_view text, const yaml::Node& root, const Config& deck,
                     const std::vector<ConfigDocumentEdit>& edits,
                     const std::expected<std::string, ConfigYAMLEditor::Failure>& edited,
                     const std::optional<Config>& expected) {
    auto kept = KeptDeck::make(std::make_shared<const std::string>(text), root, deck);
    if (!kept) return;
    KeptDeck::Outcome outcome = kept->edit(edits);
    const std::string_view wholeText = edited ? std::string_view(*edited) : std::string_view();
    if (auto* edit = std::get_if<KeptDeck::Edit>(&outcome)) {
        if (!edited) fail("the kept deck edited what the whole text refuses", text, "");
        if (kept->text() != *edited) fail("the kept deck wrote another text", text, kept->text());
        auto document = yaml::parse(*edited);
        if (!document) fail("the kept deck followed a text that does not parse", text, wholeText);
        auto decoded = codec::decodeYAML<Config>((*document)->root());
        if (!decoded) fail("the kept deck followed a text that does not decode", text, wholeText);
        if (edit->deck != *decoded) fail("the kept deck decoded another deck than the text", text, wholeText);
        auto index = ConfigYAMLIndex::build(*edited, (*document)->root());
        if (!index || !(kept->indexed().index == *index)) {
            fail("the kept deck's index of the edited text is not the text's", text, wholeText);
        }
        const bool wholePasses = passesValidation(*decoded) && expected && *decoded == *expected;
        const bool keptPasses = expected && edit->deck == *expected && kept->passesIdRules(*edit, {});
        if (keptPasses != wholePasses) fail("the kept deck's verification decides otherwise", text, wholeText);
        kept->restore();
    } else if (const auto* failure = std::get_if<ConfigYAMLEditor::Failure>(&outcome)) {
        if (edited || !(*failure == edited.error())) fail("the kept deck refused otherwise", text, wholeText);
    } else if (std::holds_alternative<KeptDeck::Unchanged>(outcome)) {
        if (!edited || *edited != text) fail("the kept deck left a text the whole text changes", text, wholeText);
    }
    if (kept->text() != text) fail("the kept deck did not take its edit back", text, kept->text());
}

// The text with a few lines changed as a person or a tool saving the file might change them:
// a value retyped, a line removed, doubled or indented otherwise, a line put in, or an item's
// dash line copied elsewhere (an id the deck then holds twice, before or after the other).
std::string savedFromOutside(std::string_view text, FuzzedDataProvider& choices) {
    static const std::vector<std::string> inserted = {"      - id: extra\n        label: Extra",
                                                      "  - id: newpage\n    label: New",
                                                      "    label: Relabelled",
                                                      "        # a comment",
                                                      "      # between buttons",
                                                      "            - id: member\n              label: Member",
                                                      "        prompt: |\n          text\n\n          # inside",
                                                      "",
                                                      "      - id: p1b1",
                                                      "        label: &anchor A",
                                                      "        prompt: *anchor",
                                                      "    buttons: []",
                                                      "dock:",
                                                      "---"};
    std::vector<std::string> lines = ConfigYAMLIndex::lines(text);
    const int changes = choices.ConsumeIntegralInRange(1, 3);
    for (int change = 0; change < changes && lines.size() > 1; ++change) {
        // The last piece is the one after the final line break.
        const auto at = choices.ConsumeIntegralInRange<std::size_t>(0, lines.size() - 2);
        const auto position = lines.begin() + static_cast<std::ptrdiff_t>(at);
        std::string& line = lines[at];
        switch (choices.ConsumeIntegralInRange(0, 6)) {
            case 0:
                if (const std::size_t colon = line.find(": "); colon != std::string::npos) {
                    line = line.substr(0, colon + 2) +
                           texts[choices.ConsumeIntegralInRange<std::size_t>(0, texts.size() - 1)];
                }
                break;
            case 1: lines.erase(position); break;
            case 2: lines.insert(position, line); break;
            case 3: line = line.starts_with("  ") && choices.ConsumeBool() ? line.substr(2) : "  " + line; break;
            case 4:
                lines.insert(position, inserted[choices.ConsumeIntegralInRange<std::size_t>(0, inserted.size() - 1)]);
                break;
            case 5: {
                std::vector<std::string> dashLines;
                for (const std::string& candidate : lines) {
                    if (candidate.find("- id:") != std::string::npos) dashLines.push_back(candidate);
                }
                if (!dashLines.empty()) {
                    lines.insert(position,
                                 dashLines[choices.ConsumeIntegralInRange<std::size_t>(0, dashLines.size() - 1)]);
                }
                break;
            }
            default: line = choices.ConsumeRandomLengthString(40);
        }
    }
    std::string saved;
    for (std::size_t i = 0; i < lines.size(); ++i) saved += (i == 0 ? "" : "\n") + lines[i];
    return saved;
}

// The kept deck of the text follows the saved text: what it follows must be what the whole
// saved text gives, and it takes the save back or keeps it as a load would.
void compareOutsideSave(std::string_view text, const yaml::Node& root, const Config& deck, const std::string& saved,
                        bool keep) {
    auto kept = KeptDeck::make(std::make_shared<const std::string>(text), root, deck);
    if (!kept) return;
    KeptDeck::Outcome outcome = kept->follow(std::make_shared<const std::string>(saved));
    if (auto* edit = std::get_if<KeptDeck::Edit>(&outcome)) {
        if (kept->text() != saved) fail("the kept deck followed into another text", text, kept->text());
        auto document = yaml::parse(saved);
        if (!document) fail("the kept deck followed a saved text that does not parse", text, saved);
        auto decoded = codec::decodeYAML<Config>((*document)->root());
        if (!decoded) fail("the kept deck followed a saved text that does not decode", text, saved);
        if (edit->deck != *decoded) fail("the kept deck followed a saved text into another deck", text, saved);
        auto index = ConfigYAMLIndex::build(saved, (*document)->root());
        if (!index) fail("the kept deck indexed a saved text the index refuses", text, saved);
        if (!(kept->indexed().index == *index) || kept->indexed().lineEnding != IndexedText::lineEndingOf(*index)) {
            fail("the kept deck's index of a saved text is not the text's", text, saved);
        }
        if (!keep) {
            kept->restore();
        } else {
            kept->commit(std::move(*edit));
            if (!(kept->ids() == DeckIds(decoded->pages))) fail("the kept deck counts other ids", text, saved);
            return;
        }
    } else if (std::holds_alternative<KeptDeck::Unchanged>(outcome)) {
        if (saved != text) fail("the kept deck left a saved text that differs", text, saved);
    } else if (!std::holds_alternative<KeptDeck::Unfollowed>(outcome)) {
        fail("the kept deck refused a saved text", text, saved);
    }
    if (kept->isLost() || kept->text() != text)
        fail("the kept deck did not take the saved text back", text, kept->text());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view text = input.substr(0, input.find('\0'));
    auto document = yaml::parse(text);
    if (!document) return 0;
    auto deck = codec::decodeYAML<Config>((*document)->root());
    if (!deck) return 0;

    const std::string choiceBytes = batchChoices(input, text);
    FuzzedDataProvider choices(reinterpret_cast<const std::uint8_t*>(choiceBytes.data()), choiceBytes.size());
    const std::vector<EditOperation> operations = BatchChooser(choices, *deck).batch();
    const bool keep = choices.ConsumeBool();
    compareOutsideSave(text, (*document)->root(), *deck, savedFromOutside(text, choices), keep);

    auto edits = documentEdits(operations, *deck);
    if (!edits || !passesTheRules(operations, *deck)) return 0;
    auto edited = ConfigYAMLEditor().applying(*edits, text, (*document)->root());
    FullIndexing full;
    const auto reference = ConfigYAMLEditor().applying(*edits, text, (*document)->root(), full);
    if (!(edited == reference)) {
        fail("following the index of each text gives another result than parsing it anew", text,
             edited ? *edited : edited.error().describe());
    }
    // Applied one operation at a time, as the checked write proves the text; a refusal there
    // refuses the batch.
    auto expected = intendedDeck(*edits, *deck);
    compareKeptDeck(text, (*document)->root(), *deck, *edits, edited, expected);
    if (edited) compareOutsideSave(text, (*document)->root(), *deck, *edited, keep);
    if (!edited || !expected) return 0;
    auto editedDocument = yaml::parse(*edited);
    if (!editedDocument) fail("the edited text does not parse", text, *edited);
    auto actual = codec::decodeYAML<Config>((*editedDocument)->root());
    if (!actual) fail("the edited text does not decode", text, *edited);
    if (*actual != *expected) fail("the edited text decodes to another deck than the edits ask for", text, *edited);
    return 0;
}
