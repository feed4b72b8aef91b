// Two phones on one host: one edits, the other only follows the diffs the host sends. After
// every batch of edits the follower's deck must equal what a fresh full fetch gives it.

#include "core/services/ConfigDiffEngine.h"
#include "core/services/ConfigPageDiffApplier.h"

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "tests/support/DeckTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace corvane {
namespace follower_test {

// Holds at least one of each kind of list the editor changes, so the first edits already have
// something to remove or move. It also sets nav, which changeNavigation relies on.
constexpr std::string_view startingDeck = R"(version: 1
grid: {columns: 3}
sectionOrder: [dock, tabs, buttons]
nav:
  items:
    - {id: home, label: Home, behavior: page, page: main}
    - {id: more, label: More, behavior: menu, menu: [{id: x1, label: X1, behavior: sheet}, {id: x2, label: X2, behavior: sheet}]}
    - {id: settings, label: Settings, behavior: sheet}
pages:
  - id: main
    label: Main
    buttons:
      - {id: a, label: A, context: [selection, clipboard]}
      - {id: b, label: B, states: [{label: One}, {label: Two}]}
      - group:
          id: g
          label: G
          buttons:
            - {id: m1, label: M1, providerActions: [{id: open, label: Open, destructive: false}, {id: drop, label: Drop, destructive: true}]}
            - {id: m2, label: M2, detailFields: [{id: f1, label: F1, value: "1"}, {id: f2, label: F2, value: "2"}]}
  - id: second
    label: Second
    buttons:
      - {id: c, label: C, providerActions: [{id: run, label: Run, destructive: false}]}
      - group:
          id: h
          buttons:
            - {id: n1, label: N1}
            - {id: n2, label: N2}
            - {id: n3, label: N3}
  - id: third
    buttons:
      - {id: d, label: D, detailFields: [{id: size, label: Size, value: "3"}]}
)";

// Random edits of every kind of list the diff knows: pages, a page's entries, a group's
// members, the navigation items and their menus, the section order, a button's provider
// actions and detail fields (identified elements) and its context and cycle states (plain).
class DeckEditor {
public:
    // The standard fixes the numbers mt19937 gives for a seed, but not how
    // uniform_int_distribution maps them, so a seed repeats its edits just within one standard
    // library implementation.
    explicit DeckEditor(std::uint32_t seed) : random_(seed) {}

    void editOnce(Config& deck) {
        // pick(16) gives 0 to 15, and 15 lands in the default case. A new case needs a larger
        // count here, or it takes over the number of the column edit. That edit sets 2 to 5
        // columns and may draw the present number, so an edit can leave the deck as it was.
        switch (pick(16)) {
            case 0: relabelButton(deck); break;
            case 1: addEntry(deck); break;
            case 2: removeEntry(deck); break;
            case 3: moveEntry(deck); break;
            case 4: addMember(deck); break;
            case 5: removeMember(deck); break;
            case 6: moveMember(deck); break;
            case 7: moveMemberToAnotherGroup(deck); break;
            case 8: changeSection(deck); break;
            case 9: changePages(deck); break;
            case 10: changeNavigation(deck); break;
            case 11: changeSectionOrder(deck); break;
            case 12: changeIdentifiedButtonList(deck); break;
            case 13: changePlainButtonList(deck); break;
            case 14: moveEntryToAnotherPage(deck); break;
            default: deck.grid.columns = 2 + static_cast<std::int64_t>(pick(4)); break;
        }
    }

private:
    std::size_t pick(std::size_t count) {
        // Gives an index from 0 to count - 1. For a count of 0 the subtraction would wrap around
        // to the largest size_t, so 0 is returned instead, which is no valid index into an empty
        // list. Callers must check for emptiness before they use the result.
        return count == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
    }
    // One counter serves all prefixes, so two calls on the same editor give different texts.
    std::string freshId(std::string_view prefix) { return std::string(prefix) + std::to_string(++counter_); }

    template <class List>
    void move(List& list) {
        if (list.size() < 2) return;
        const std::size_t from = pick(list.size());
        // This has to be a copy, since the erase on the next line would invalidate a reference to
        // the element.
        auto element = list[from];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
        // The list is now one shorter, and adding 1 to its size lets the element go to the end as
        // well. Moving A out of [A, B, C] leaves [B, C], and positions 0, 1 and 2 give [A, B, C],
        // [B, A, C] and [B, C, A]. Position 0 restores the old order, so a move can change
        // nothing.
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(pick(list.size() + 1)), std::move(element));
    }

    template <class List, class Value>
    void insertAnywhere(List& list, Value value) {
        // The extra position is the end of the list. It also makes this work on an empty list,
        // where 0 is the one choice.
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(pick(list.size() + 1)), std::move(value));
    }

    template <class List>
    void removeOne(List& list) {
        if (!list.empty()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(pick(list.size())));
    }

    // Needs at least one page, because pick(0) would still give index 0. changePages upholds this
    // by leaving the last remaining page in place.
    ConfigPage& somePage(Config& deck) { return deck.pages[pick(deck.pages.size())]; }

    // Notes the position of each group on all pages and then draws one, so every group is equally
    // likely however the groups are spread. Gives null when the deck has no group. The pointer
    // leads into the deck and must not be used after the page's entries or the list of pages
    // change.
    ButtonGroup* someGroup(Config& deck) {
        std::vector<std::pair<std::size_t, std::size_t>> groups;
        for (std::size_t page = 0; page < deck.pages.size(); ++page) {
            // The search reads through const access; the mutable path is used at the end, for the
            // chosen group alone. Looking for a group thus asks for no write access to entries it
            // merely inspects.
            const PageEntries& entries = std::as_const(deck.pages)[page].buttons;
            for (std::size_t entry = 0; entry < entries.size(); ++entry) {
                if (entries[entry].group()) groups.emplace_back(page, entry);
            }
        }
        if (groups.empty()) return nullptr;
        const auto [page, entry] = groups[pick(groups.size())];
        return deck.pages[page].buttons[entry].group();
    }

    // Draws a page, then an entry, then a member if that entry is a group, so a button in a large
    // group is drawn less often than one directly on the page. Gives null for an empty page or an
    // empty group, and callers then skip the edit.
    ButtonConfig* someButton(Config& deck) {
        ConfigPage& page = somePage(deck);
        if (page.buttons.empty()) return nullptr;
        ButtonItem& entry = page.buttons[pick(page.buttons.size())];
        if (ButtonGroup* group = entry.group()) {
            return group->buttons.empty() ? nullptr : &group->buttons[pick(group->buttons.size())];
        }
        return entry.button();
    }

    ButtonConfig newButton() {
        const std::string id = freshId("n");
        return ButtonConfig{.id = id, .label = "Button " + id};
    }

    void relabelButton(Config& deck) {
        if (ButtonConfig* button = someButton(deck)) button->label = freshId("Label ");
    }

    void addEntry(Config& deck) {
        PageEntries& entries = somePage(deck).buttons;
        // One time in three the new entry is a group, which starts with one button; otherwise it
        // is a single button.
        if (pick(3) == 0) {
            ButtonGroup group{.id = freshId("s"), .label = "Section"};
            group.buttons.push_back(newButton());
            insertAnywhere(entries, ButtonItem(std::move(group)));
        } else {
            insertAnywhere(entries, ButtonItem(newButton()));
        }
    }

    void removeEntry(Config& deck) { removeOne(somePage(deck).buttons); }
    void moveEntry(Config& deck) { move(somePage(deck).buttons); }

    void moveEntryToAnotherPage(Config& deck) {
        ConfigPage& from = somePage(deck);
        if (from.buttons.empty()) return;
        const std::size_t index = pick(from.buttons.size());
        // Copied before the erase, which would destroy the original.
        ButtonItem entry = std::as_const(from.buttons)[index];
        from.buttons.erase(from.buttons.begin() + static_cast<std::ptrdiff_t>(index));
        // The second draw may give the same page, and the edit is then a move within it. The
        // reference to the first page stays valid in between, because the list of pages itself is
        // not touched.
        ConfigPage& to = somePage(deck);
        insertAnywhere(to.buttons, std::move(entry));
    }

    void addMember(Config& deck) {
        if (ButtonGroup* group = someGroup(deck)) insertAnywhere(group->buttons, newButton());
    }
    void removeMember(Config& deck) {
        if (ButtonGroup* group = someGroup(deck)) removeOne(group->buttons);
    }
    void moveMember(Config& deck) {
        if (ButtonGroup* group = someGroup(deck)) move(group->buttons);
    }

    void moveMemberToAnotherGroup(Config& deck) {
        ButtonGroup* from = someGroup(deck);
        if (!from || from->buttons.empty()) return;
        const std::size_t index = pick(from->buttons.size());
        ButtonConfig member = from->buttons[index];
        from->buttons.erase(from->buttons.begin() + static_cast<std::ptrdiff_t>(index));
        // The group the member came from still exists, even if it is now empty, so this draw finds
        // at least that one and the member is not lost. Drawing the same group again makes this a
        // move within it.
        if (ButtonGroup* to = someGroup(deck)) insertAnywhere(to->buttons, std::move(member));
    }

    void changeSection(Config& deck) {
        ButtonGroup* group = someGroup(deck);
        if (!group) return;
        // An unset visible counts as shown and an unset collapsed as open. The first flip
        // therefore adds the field, as false for visible and true for collapsed, and later flips
        // switch between two set values.
        switch (pick(3)) {
            case 0: group->label = freshId("Section "); break;
            case 1: group->visible = !group->visible.value_or(true); break;
            default: group->collapsed = !group->collapsed.value_or(false); break;
        }
    }

    void changePages(Config& deck) {
        switch (pick(4)) {
            case 0: {
                ConfigPage page{.id = freshId("p"), .label = "Page"};
                page.buttons.push_back(ButtonItem(newButton()));
                insertAnywhere(deck.pages, std::move(page));
                break;
            }
            case 1:
                // The last page must stay, since somePage indexes the list without checking it.
                // With one page left this edit does nothing.
                if (deck.pages.size() > 1) removeOne(deck.pages);
                break;
            case 2: move(deck.pages); break;
            default: somePage(deck).label = freshId("Page "); break;
        }
    }

    void changeNavigation(Config& deck) {
        // Dereferenced without a check: the starting deck sets nav, and no edit in this class
        // clears it. The list of items itself may become empty.
        std::vector<NavItem>& items = deck.nav->items;
        switch (pick(4)) {
            case 0:
                insertAnywhere(items, NavItem{.id = freshId("nav"), .label = "Nav", .behavior = NavBehavior::sheet});
                break;
            case 1: removeOne(items); break;
            case 2: move(items); break;
            default: {
                if (items.empty()) break;
                NavItem& item = items[pick(items.size())];
                // An item without a menu first gets an empty one. If the move is drawn next, it
                // finds nothing to move, and the new empty menu is the whole edit.
                if (!item.menu) item.menu.emplace();
                if (pick(2) == 0) {
                    insertAnywhere(*item.menu,
                                   NavMenuItem{.id = freshId("menu"), .label = "Menu", .behavior = NavBehavior::sheet});
                } else {
                    move(*item.menu);
                }
            }
        }
    }

    void changeSectionOrder(Config& deck) {
        // value_or makes a copy before emplace destroys the present vector, so the order survives
        // being put back. An absent order becomes an empty one, and the reference leads to the
        // vector inside the deck.
        std::vector<SectionType>& order =
            deck.sectionOrder.emplace(deck.sectionOrder.value_or(std::vector<SectionType>{}));
        const std::vector<SectionType> all{SectionType::dock, SectionType::tabs, SectionType::vscode,
                                           SectionType::spaces, SectionType::buttons};
        switch (pick(3)) {
            case 0: move(order); break;
            case 1: removeOne(order); break;
            default:
                // Adds the first type of the list above that the order lacks, so no type is added
                // twice. For [dock, tabs, buttons] that is vscode. With all five present nothing
                // happens.
                for (SectionType type : all) {
                    if (std::ranges::find(order, type) == order.end()) {
                        insertAnywhere(order, type);
                        break;
                    }
                }
        }
    }

    void changeIdentifiedButtonList(Config& deck) {
        ButtonConfig* button = someButton(deck);
        if (!button) return;
        if (pick(2) == 0) {
            // An empty list is assigned just where the button has none, so present actions are
            // kept. The edits go straight into the vector that owned() gives. Removing, moving or
            // relabelling in a newly made list leaves it empty, and its creation is then the edit.
            std::vector<ProviderAction>& actions =
                button->providerActions ? button->providerActions.owned()
                                        : (button->providerActions = std::vector<ProviderAction>{}).owned();
            switch (pick(4)) {
                case 0: insertAnywhere(actions, ProviderAction{.id = freshId("act"), .label = "Act"}); break;
                case 1: removeOne(actions); break;
                case 2: move(actions); break;
                default:
                    if (!actions.empty()) actions[pick(actions.size())].label = freshId("Act ");
            }
        } else {
            // Follows the same steps as the actions above. The default case changes the value and
            // leaves the id, so it is still the same element with one member changed.
            std::vector<DetailField>& fields = button->detailFields
                                                   ? button->detailFields.owned()
                                                   : (button->detailFields = std::vector<DetailField>{}).owned();
            switch (pick(4)) {
                case 0: insertAnywhere(fields, DetailField{.id = freshId("field"), .label = "F", .value = "v"}); break;
                case 1: removeOne(fields); break;
                case 2: move(fields); break;
                default:
                    if (!fields.empty()) fields[pick(fields.size())].value = freshId("v");
            }
        }
    }

    // These elements carry no id, so they are just added, removed or moved here, not edited in
    // place. As above, a missing list is created empty first.
    void changePlainButtonList(Config& deck) {
        ButtonConfig* button = someButton(deck);
        if (!button) return;
        if (pick(2) == 0) {
            std::vector<std::string>& context =
                button->context ? button->context.owned() : (button->context = std::vector<std::string>{}).owned();
            switch (pick(3)) {
                case 0: insertAnywhere(context, freshId("ctx")); break;
                case 1: removeOne(context); break;
                default: move(context); break;
            }
        } else {
            std::vector<CycleState>& states =
                button->states ? button->states.owned() : (button->states = std::vector<CycleState>{}).owned();
            switch (pick(3)) {
                case 0: insertAnywhere(states, CycleState{.label = freshId("State ")}); break;
                case 1: removeOne(states); break;
                default: move(states); break;
            }
        }
    }

    // Feeds every draw of the editor, so adding or dropping a single draw changes all edits that
    // follow it for the same seed.
    std::mt19937 random_;
    // Runs on across batches, so a text handed out in an early batch does not come back in a later
    // one.
    int counter_ = 0;
};

// A phone that holds the whole deck and applies each diff's changes in order.
struct Follower {
    JSONValue tree;

    // False when a change cannot be applied.
    bool follow(const ConfigDiff& diff) {
        // A diff without a list of changes counts as an empty one and succeeds. value_or returns a
        // temporary copy, which the range-based loop keeps alive until it ends.
        for (const PathChange& change : diff.changes.value_or(std::vector<PathChange>{})) {
            // Each change is applied to the tree the one before it left, so the order of the list
            // matters. When a change fails, the earlier ones stay applied, and the caller has to
            // replace the tree before following on.
            auto changed = ConfigPageDiffApplier::applyingChange(change, tree);
            if (!changed) return false;
            tree = std::move(*changed);
        }
        return true;
    }
};

// The counts for one seed. Two followers are checked per batch, so mismatches can reach twice the
// number of batches. Just the first mismatch is kept as text.
struct Tally {
    int batches = 0;
    int mismatches = 0;
    std::string firstMismatch;
};

// `batches` random batches of one to four edits, each diff followed by one phone per way the
// host computes diffs (a phone's edit, a reload of the deck file).
Tally followRandomBatches(std::uint32_t seed, int batches) {
    Tally tally;
    DeckEditor editor(seed);
    // At the start of each batch both followers should hold the canonical tree of this deck. The
    // edits pile up from batch to batch, so the deck drifts ever further from its starting form.
    Config deck = deck_test::deck(startingDeck);
    Follower afterEdits{*ConfigDiffEngine::canonicalTree(deck)};
    Follower afterReloads = afterEdits;
    for (int batch = 0; batch < batches; ++batch) {
        // The edits go to a copy, so deck stays unchanged as the old side of both diffs.
        Config edited = deck;
        // Batches 0, 1, 2 and 3 make one, two, three and four edits, and batch 4 starts again at
        // one. Larger batches test changes that touch the same list more than once.
        const std::size_t edits = 1 + static_cast<std::size_t>(batch % 4);
        for (std::size_t n = 0; n < edits; ++n) editor.editOnce(edited);
        const JSONValue fetched = *ConfigDiffEngine::canonicalTree(edited);
        ++tally.batches;
        // The pairs hold pointers, because the loop variables are copies and a copied follower
        // would lose the tree it has just updated. Both diffs are computed before either is
        // applied.
        for (auto [follower, diff] : {std::pair{&afterEdits, ConfigDiffEngine::diff(deck, edited)},
                                      std::pair{&afterReloads, ConfigDiffEngine::diffSharing(deck, edited)}}) {
            // A diff that could not be computed counts as not applied, just like a change that
            // fails. Either way the follower gets the fetched tree further down, so that one
            // mismatch does not spoil all later batches.
            const bool applied = diff && follower->follow(*diff);
            if (applied && follower->tree == fetched) continue;
            // The counter goes up for each mismatch, but the text is written just when it reaches
            // 1.
            if (++tally.mismatches == 1) {
                tally.firstMismatch = "seed " + std::to_string(seed) + " batch " + std::to_string(batch) +
                                      (applied ? "" : " (a change did not apply)") +
                                      "\nfollower: " + toJSONText(follower->tree).value_or("?") +
                                      "\nhost:     " + toJSONText(fetched).value_or("?");
            }
            follower->tree = fetched;  // The phone refreshes and follows on.
        }
        deck = std::move(edited);
    }
    return tally;
}

TEST(ConfigDiffFollowerTest, APhoneFollowingOnlyTheDiffsHoldsWhatAFullFetchGives) {
    int batches = 0;
    int mismatches = 0;
    // The seeds are fixed so that a failure can be run again, and the message names the seed and
    // the batch.
    for (std::uint32_t seed : {11u, 2027u, 90210u}) {
        const Tally tally = followRandomBatches(seed, 200);
        batches += tally.batches;
        mismatches += tally.mismatches;
        EXPECT_EQ(tally.mismatches, 0) << tally.firstMismatch;
    }
    // Three seeds of 200 batches each make 600. Without this check, a loop that ran no batches
    // would pass with no mismatches.
    EXPECT_EQ(batches, 600);
    std::printf("follower: %d batches, %d mismatches\n", batches, mismatches);
}

}  // namespace follower_test
}  // namespace corvane
