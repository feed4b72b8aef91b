/*
 * Turns a seed into a stream of edit operations that depend on the deck they are meant for. A
 * caller makes one RandomEdits and calls next with the deck as it stands. Ids are gathered afresh
 * from that deck on each call, so deletes, moves and updates name items it holds. The caller
 * applies the operation itself and passes the resulting deck next time. The random engine and the
 * counter behind new ids live on between calls, so an operation depends on the seed and on the
 * decks passed before it.
 */
#pragma once

// Random edit operations on a deck (fixed seeds), for the property tests of the structural
// editor and of the deck kept between edits.

#include "EditorTestSupport.h"

#include "core/editing/EditOperation.h"
#include "core/model/Config.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace corvane::editor_test {

// What the property tests' seeds start from: 0, the same on every run, unless the environment
// variable CORVANE_PROPERTY_SEED names another number. scripts/fuzz sets a new one on each run
// and prints it, so a run that fails can be replayed; the tests name their seeds when they fail.
inline std::uint32_t seedBase() {
    const char* value = std::getenv("CORVANE_PROPERTY_SEED");
    // strtoul must not get a null pointer, so an unset variable has to be caught first; an empty
    // one counts as unset.
    if (!value || !*value) return 0;
    char* end = nullptr;
    const unsigned long base = std::strtoul(value, &end, 10);
    // strtoul stops at the first character it cannot use: "12" leaves end at the terminator, "12x"
    // leaves it at the x and throws.
    if (*end != '\0') throw std::invalid_argument("CORVANE_PROPERTY_SEED is no number");
    // Where unsigned long has 64 bits the cast keeps the low 32, so 4294967297 gives the same base
    // as 1.
    return static_cast<std::uint32_t>(base);
}

// Flat lists of ids in deck order, for drawing one by index. They are copies, so they stay valid
// when the deck changes but then no longer describe it.
struct Ids {
    std::vector<std::string> pages;
    std::vector<std::string> sections;
    std::vector<std::string> buttons;
    // (page, section) of every section.
    std::vector<std::pair<std::string, std::string>> sectionPlaces;
};

// Buttons inside sections join those directly on pages: a page with button a and a section holding
// b gives the buttons a, b.
inline Ids idsOf(const Config& config) {
    Ids ids;
    for (const ConfigPage& page : config.pages) {
        ids.pages.push_back(page.id);
        for (const ButtonItem& entry : page.buttons) {
            if (const ButtonGroup* group = entry.group()) {
                ids.sections.push_back(group->id);
                ids.sectionPlaces.emplace_back(page.id, group->id);
                for (const ButtonConfig& member : group->buttons) ids.buttons.push_back(member.id);
            } else {
                // An entry that is no group is taken to hold a button, so the pointer is read
                // without a test.
                ids.buttons.push_back(entry.button()->id);
            }
        }
    }
    return ids;
}

// Each choice draws from one engine, so adding, dropping or reordering a draw changes all
// operations after it for a given seed. The standard leaves the algorithm of
// uniform_int_distribution open, so a seed may give other operations with another standard
// library.
class RandomEdits {
public:
    // Plain texts are one-line words; varied texts are also empty, multi-line and ending with a
    // line break, and pages get their chrome rows changed too.
    enum class Texts { plain, varied };

    explicit RandomEdits(std::uint32_t seed, Texts texts = Texts::plain) : random_(seed), texts_(texts) {}

    EditOperation next(const Config& config) {
        const Ids ids = idsOf(config);
        if (config.pages.empty()) {
            // Without pages there is nothing to draw from, and oneOf needs a list with elements.
            // Position 0 is the only valid one in an empty list.
            return EditOperation::insert(ConfigPage{.id = "n" + std::to_string(++counter_)}, amongPages(0));
        }
        // Out of seven, two rolls insert, one deletes, two move and two update.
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
    // Both bounds of the distribution are inclusive, hence count - 1; count must be at least 1.
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
    // The list must not be empty, and the result refers into it, so the list has to outlive its
    // use.
    template <class List>
    const auto& oneOf(const List& values) {
        return values[static_cast<std::size_t>(pick(static_cast<int>(values.size())))];
    }

    // `plain`, or with varied texts now and then another text.
    std::string text(std::string plain) {
        static const std::vector<std::string> others = {"", "two\nlines", "ends with a break\n", "# not a comment"};
        // With plain texts the test stops before pick, so no number is drawn and the two modes run
        // through different sequences from the same seed.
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

    // All kinds share one list, so each item is equally likely: with 2 pages, 1 section and 7
    // buttons a page comes up 2 times in 10. The list has an entry because next returns early for
    // a deck without pages.
    EditTarget existing(const Ids& ids) {
        std::vector<EditTarget> targets;
        for (const auto& id : ids.pages) targets.push_back(page(id));
        for (const auto& id : ids.sections) targets.push_back(section(id));
        for (const auto& id : ids.buttons) targets.push_back(button(id));
        return oneOf(targets);
    }

    // Mostly buttons: deleting a page takes all it holds, and the deck should stay rich.
    EditTarget doomed(const Ids& ids) {
        // With more than two pages and some sections and buttons, 1 roll in 10 takes a page, 2 a
        // section and 7 a button. With two pages or fewer, roll 0 falls through to the sections.
        const int roll = pick(10);
        if (roll == 0 && ids.pages.size() > 2) return page(oneOf(ids.pages));
        if (roll <= 2 && !ids.sections.empty()) return section(oneOf(ids.sections));
        if (!ids.buttons.empty()) return button(oneOf(ids.buttons));
        // Reached when the deck has no buttons; it can pick the last page, after which next starts
        // again with a new page.
        return existing(ids);
    }

    // Mostly valid destinations, sometimes a position one past the end.
    EditDestination destinationFor(EditItemKind kind, const Config& config, const Ids& ids) {
        // Gives 0 to count + 1: for 3 entries 0 to 4, where 3 appends and 4 lies past the end.
        const auto position = [&](std::size_t count) {
            return static_cast<std::int64_t>(pick(static_cast<int>(count) + 2));
        };
        if (kind == EditItemKind::page) return amongPages(position(config.pages.size()));
        if (kind == EditItemKind::button && !ids.sectionPlaces.empty() && pick(2) == 0) {
            // The pair was collected from this same deck, so the loops find its section; they run
            // only to learn how many buttons it holds.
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

    // Fields are drawn independently of each other, so the map can also end up empty.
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
        // Each row is kept or left out with equal chance, so the list may be empty; kept rows stay
        // in the order given here.
        EditFieldValue::Strings rows;
        for (const char* row : {"dock", "tabs", "vscode", "spaces"}) {
            if (pick(2) == 0) rows.emplace_back(row);
        }
        return EditFieldValue::strings(std::move(rows));
    }

    std::mt19937 random_;
    Texts texts_;
    // Shared by new ids and by the labels update writes, so ids may skip numbers but do not repeat
    // within one object.
    int counter_ = 0;
    EditItemKind nextKind_ = EditItemKind::button;
};

}  // namespace corvane::editor_test
