// Random edit sequences (fixed seeds). On a commented deck, after every edit the text decodes to
// exactly the deck the edit operation applier expects, and every line outside the edited items
// is the same as before. On the decks of the layouts that need care, every edit writes exactly
// the intended deck or is refused.

#include "EditorTestSupport.h"

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "core/deckedit/ChromeRowProvisioner.h"
#include "core/deckedit/ConfigYAMLIndex.h"
#include "core/editing/EditOperationApplier.h"
#include "core/model/Config.h"
#include "core/yaml/Parser.h"

#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace editor_test;
using Index = ConfigYAMLIndex;

// The text's lines without those in `range`, with "[]" written or not after a list key read alike.
std::vector<std::string> linesOutside(const Index& index, std::optional<LineRange> range) {
    std::vector<std::string> lines;
    for (int i = 0; i < static_cast<int>(index.lines().size()); ++i) {
        if (range && range->contains(i)) continue;
        std::string line(index.lines()[static_cast<std::size_t>(i)]);
        if (const auto at = line.find(" []"); at != std::string::npos) line.erase(at, 3);
        lines.push_back(std::move(line));
    }
    return lines;
}

struct Ids {
    std::vector<std::string> pages;
    std::vector<std::string> sections;
    std::vector<std::string> buttons;
    // (page, section) of every section.
    std::vector<std::pair<std::string, std::string>> sectionPlaces;
};

Ids idsOf(const Config& config) {
    Ids ids;
    for (const ConfigPage& page : config.pages) {
        ids.pages.push_back(page.id);
        for (const ButtonItem& entry : page.buttons) {
            if (const ButtonGroup* group = entry.group()) {
                ids.sections.push_back(group->id);
                ids.sectionPlaces.emplace_back(page.id, group->id);
                for (const ButtonConfig& member : group->buttons) ids.buttons.push_back(member.id);
            } else {
                ids.buttons.push_back(entry.button()->id);
            }
        }
    }
    return ids;
}

class RandomEdits {
public:
    // Plain texts are one-line words; varied texts are also empty, multi-line and ending with a
    // line break, and pages get their chrome rows changed too.
    enum class Texts { plain, varied };

    explicit RandomEdits(std::uint32_t seed, Texts texts = Texts::plain) : random_(seed), texts_(texts) {}

    EditOperation next(const Config& config) {
        const Ids ids = idsOf(config);
        if (config.pages.empty()) {
            return EditOperation::insert(ConfigPage{.id = "n" + std::to_string(++counter_)}, amongPages(0));
        }
        switch (pick(7)) {
            case 0:
            case 1: return EditOperation::insert(newItem(), destinationFor(nextKind_, config, ids));
            case 2: return EditOperation::delete_(doomed(ids));
            case 3:
            case 4: {
                const EditTarget target = existing(ids);
                return EditOperation::move(target, destinationFor(target.kind, config, ids));
            }
            default: return update(existing(ids));
        }
    }

private:
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
    template <class List>
    const auto& oneOf(const List& values) {
        return values[static_cast<std::size_t>(pick(static_cast<int>(values.size())))];
    }

    // `plain`, or with varied texts now and then another text.
    std::string text(std::string plain) {
        static const std::vector<std::string> others = {"", "two\nlines", "ends with a break\n", "# not a comment"};
        if (texts_ == Texts::plain || pick(2) == 0) return plain;
        return oneOf(others);
    }

    EditItem newItem() {
        const std::string id = "n" + std::to_string(++counter_);
        switch (pick(5)) {
            case 0: nextKind_ = EditItemKind::page; return ConfigPage{.id = id, .label = text("Page " + id)};
            case 1: nextKind_ = EditItemKind::section; return ButtonGroup{.id = id, .label = text("Section " + id)};
            default:
                nextKind_ = EditItemKind::button;
                if (pick(2) == 0)
                    return ButtonConfig{
                        .id = id, .label = text("Say " + id), .prompt = text("Hi\nthere"), .action = "inject"};
                return ButtonConfig{.id = id, .label = "Keys: " + id, .action = "keystroke", .keystroke = "cmd+k"};
        }
    }

    EditTarget existing(const Ids& ids) {
        std::vector<EditTarget> targets;
        for (const auto& id : ids.pages) targets.push_back(page(id));
        for (const auto& id : ids.sections) targets.push_back(section(id));
        for (const auto& id : ids.buttons) targets.push_back(button(id));
        return oneOf(targets);
    }

    // Mostly buttons: deleting a page takes all it holds, and the deck should stay rich.
    EditTarget doomed(const Ids& ids) {
        const int roll = pick(10);
        if (roll == 0 && ids.pages.size() > 2) return page(oneOf(ids.pages));
        if (roll <= 2 && !ids.sections.empty()) return section(oneOf(ids.sections));
        if (!ids.buttons.empty()) return button(oneOf(ids.buttons));
        return existing(ids);
    }

    // Mostly valid destinations, sometimes a position one past the end.
    EditDestination destinationFor(EditItemKind kind, const Config& config, const Ids& ids) {
        const auto position = [&](std::size_t count) {
            return static_cast<std::int64_t>(pick(static_cast<int>(count) + 2));
        };
        if (kind == EditItemKind::page) return amongPages(position(config.pages.size()));
        if (kind == EditItemKind::button && !ids.sectionPlaces.empty() && pick(2) == 0) {
            const auto& [pageId, sectionId] = oneOf(ids.sectionPlaces);
            for (const ConfigPage& p : config.pages) {
                for (const ButtonItem& entry : p.buttons) {
                    if (entry.group() && entry.group()->id == sectionId) {
                        return inSection(pageId, sectionId, position(entry.group()->buttons.size()));
                    }
                }
            }
        }
        const ConfigPage& target = oneOf(config.pages);
        return onPage(target.id, position(target.buttons.size()));
    }

    EditOperation update(const EditTarget& target) {
        std::map<std::string, EditFieldValue> fields;
        switch (target.kind) {
            case EditItemKind::page:
                if (pick(2) == 0)
                    fields["label"] = pick(3) == 0 ? EditFieldValue::remove()
                                                   : EditFieldValue::text(text("P " + std::to_string(++counter_)));
                if (texts_ == Texts::varied && pick(3) == 0) fields["chrome"] = chromeRows();
                if (pick(2) == 0) fields["visible"] = EditFieldValue::boolean(pick(2) == 0);
                if (pick(3) == 0)
                    fields["sortOrder"] = pick(2) == 0 ? EditFieldValue::remove() : EditFieldValue::text("alpha");
                break;
            case EditItemKind::section:
                if (pick(2) == 0)
                    fields["label"] = pick(3) == 0 ? EditFieldValue::remove()
                                                   : EditFieldValue::text("S " + std::to_string(++counter_));
                if (pick(2) == 0) fields["collapsed"] = EditFieldValue::boolean(pick(2) == 0);
                if (pick(3) == 0) fields["color"] = EditFieldValue::text("#336699");
                break;
            default:
                if (pick(2) == 0)
                    fields["label"] = pick(4) == 0 ? EditFieldValue::remove()
                                                   : EditFieldValue::text(text("B " + std::to_string(++counter_)));
                if (texts_ == Texts::varied && pick(2) == 0) fields["prompt"] = EditFieldValue::text(text("Go"));
                if (pick(2) == 0)
                    fields["icon"] = pick(2) == 0 ? EditFieldValue::remove() : EditFieldValue::text("bolt");
                if (pick(3) == 0) fields["confirm"] = EditFieldValue::boolean(true);
                if (pick(4) == 0) fields["metadata"] = EditFieldValue::map({{"owner", "me"}, {"note", "two words"}});
                break;
        }
        return EditOperation::update(target, std::move(fields));
    }

    // Some of the live rows, which the chrome-row provisioner adds to the deck where missing.
    EditFieldValue chromeRows() {
        EditFieldValue::Strings rows;
        for (const char* row : {"dock", "tabs", "vscode", "spaces"}) {
            if (pick(2) == 0) rows.emplace_back(row);
        }
        return EditFieldValue::strings(std::move(rows));
    }

    std::mt19937 random_;
    Texts texts_;
    int counter_ = 0;
    EditItemKind nextKind_ = EditItemKind::button;
};

// The item an operation works on, and its lines before and after the edit.
std::optional<LineRange> editedRange(const EditOperation& operation, const Index& index, bool before) {
    struct Visitor {
        const Index& index;
        bool before;
        std::optional<LineRange> operator()(const EditOperation::Insert& insert) const {
            if (before) return std::nullopt;
            return index.item(insert.item.kind(), insert.item.id())->ownedRange;
        }
        std::optional<LineRange> operator()(const EditOperation::Update& update) const {
            return index.item(update.target.kind, update.target.id)->range;
        }
        std::optional<LineRange> operator()(const EditOperation::Move& move) const {
            return index.item(move.target.kind, move.target.id)->ownedRange;
        }
        std::optional<LineRange> operator()(const EditOperation::Delete& deletion) const {
            if (!before) return std::nullopt;
            return index.item(deletion.target.kind, deletion.target.id)->ownedRange;
        }
    };
    return std::visit(Visitor{index, before}, operation.value);
}

void runSequence(const std::string& lineEnding, std::uint32_t seed, int steps) {
    std::string text = withLineEnding(fixture("commented_deck.yaml"), lineEnding);
    Config deck = decodedDeck(text);
    RandomEdits edits(seed);
    int applied = 0;
    for (int step = 0; step < steps; ++step) {
        const EditOperation operation = edits.next(deck);
        SCOPED_TRACE("step " + std::to_string(step) + ": " + coding_test::jsonText(codec::encodeJSON(operation)));
        auto expectedPages = EditOperationApplier::apply({operation}, deck.pages);
        auto result = edited(text, operation);
        if (!expectedPages) {
            // The applier is the gate of a checked write; the text edit may refuse as well or not.
            if (!result) {
                EXPECT_NE(result.error().rejection(), nullptr) << result.error().describe();
            }
            continue;
        }
        ASSERT_TRUE(result.has_value()) << result.error().describe() << "\n" << text;
        ++applied;

        Config expected = deck;
        expected.pages = std::move(*expectedPages);
        const Config actual = decodedDeck(*result);
        ASSERT_EQ(actual, expected) << *result;

        const Index before = indexOf(text);
        const Index after = indexOf(*result);
        EXPECT_EQ(linesOutside(before, editedRange(operation, before, true)),
                  linesOutside(after, editedRange(operation, after, false)))
            << "before:\n"
            << text << "\nafter:\n"
            << *result;
        if (lineEnding == "\r\n") {
            const std::vector<std::string> lines = Index::lines(*result);
            for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_TRUE(lines[i].ends_with('\r')) << i;
        }
        text = *result;
        deck = actual;
    }
    // The sequence exercised the editor, not only the applier's refusals.
    EXPECT_GT(applied, steps / 2);
}

TEST(EditorProperty, RandomEditSequencesKeepUntouchedLinesAndDecodeAsTheApplierExpects) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        runSequence("\n", seed, 60);
    }
}

// Random edits with varied texts on the decks of the layouts that need care, in every line-ending
// variant: the edited text decodes to exactly the deck the edits intend, or the editor refuses.
void runLayoutSequence(const std::string& deckName, const std::string& lineEnding, bool endsWithLineBreak,
                       std::uint32_t seed, int steps) {
    std::string text = withLineEnding(layoutFixture(deckName), lineEnding);
    if (!endsWithLineBreak) text = withoutFinalLineBreak(std::move(text));
    Config deck = decodedDeck(text);
    RandomEdits edits(seed, RandomEdits::Texts::varied);
    const ChromeRowProvisioner provisioner;
    int applied = 0;
    for (int step = 0; step < steps; ++step) {
        const EditOperation operation = edits.next(deck);
        SCOPED_TRACE("step " + std::to_string(step) + ": " + toJSONText(codec::encodeJSON(operation)).value());
        const std::vector<ConfigDocumentEdit> documentEdits = expandedEdits(deck, {operation}, {&provisioner});
        const auto expected = intendedDeck(deck, documentEdits);
        if (!expected) continue;
        auto result = edited(text, documentEdits);
        if (!result) {
            // Only layouts the editor cannot change exactly are refused.
            EXPECT_NE(result.error().editError(), nullptr) << result.error().describe();
            continue;
        }
        ++applied;
        ASSERT_EQ(decodedDeck(*result), *expected) << "before:\n" << text << "\nafter:\n" << *result;
        text = *result;
        deck = *expected;
    }
    EXPECT_GT(applied, steps / 4);
}

TEST(EditorProperty, RandomEditsOnLayoutDecksWriteTheIntendedDeckOrAreRefused) {
    for (const std::string deckName : {"end_block.yaml", "deep_comment.yaml", "merge_keys.yaml", "scalar_anchor.yaml",
                                       "aliased_section_order.yaml", "block_properties.yaml", "line_comment.yaml"}) {
        for (const std::string lineEnding : {"\n", "\r\n"}) {
            for (const bool endsWithLineBreak : {true, false}) {
                SCOPED_TRACE(deckName + (lineEnding == "\n" ? " LF" : " CRLF") +
                             (endsWithLineBreak ? "" : " without a final line break"));
                for (std::uint32_t seed = 1; seed <= 2; ++seed) {
                    runLayoutSequence(deckName, lineEnding, endsWithLineBreak, seed, 30);
                }
            }
        }
    }
}

TEST(EditorProperty, RandomEditSequencesOnACRLFDeck) {
    for (std::uint32_t seed = 101; seed <= 106; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        runSequence("\r\n", seed, 60);
    }
}

}  // namespace
}  // namespace corvane
