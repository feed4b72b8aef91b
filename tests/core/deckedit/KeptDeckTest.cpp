// The deck kept between edits against the whole-text editor: random batches (fixed seeds unless
// seedBase says otherwise) on
// multi-page decks and on the decks of the layouts that need care. Whatever the kept deck
// gives must be exactly what editing, indexing and decoding the whole text gives; where it
// cannot follow the edits it must say so, and it must follow the common ones.

#include "EditorTestSupport.h"
#include "RandomEdits.h"

#include "core/codec/Coding.h"
#include "core/deckedit/ChromeRowProvisioner.h"
#include "core/deckedit/KeptDeck.h"
#include "core/model/CommonPrefix.h"
#include "core/yaml/Parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace corvane {
namespace {

using namespace editor_test;

// The kept deck of a text, as a load or a full edit leaves it.
KeptDeck keptDeckOf(const std::string& text) {
    auto document = yaml::parse(text);
    if (!document) throw std::runtime_error(document.error().describe());
    auto kept = KeptDeck::make(std::make_shared<const std::string>(text), (*document)->root(), decodedDeck(text));
    if (!kept) throw std::runtime_error(kept.error().describe());
    return std::move(*kept);
}

// The deck a text decodes to; none where it does not.
std::optional<Config> decodes(const std::string& text) {
    auto document = yaml::parse(text);
    if (!document) return std::nullopt;
    auto config = codec::decodeYAML<Config>((*document)->root());
    if (!config) return std::nullopt;
    return std::move(*config);
}

// A deck of `pages` pages, each with its comment, a group on every third page and buttons
// written in the ways decks write them.
std::string pagesDeck(int pages) {
    std::string text = "# A deck\nversion: 1\ngrid:\n  columns: 4\n\n# The pages\npages:\n";
    for (int page = 1; page <= pages; ++page) {
        const std::string id = std::to_string(page);
        text += "\n  # Page " + id + "\n  - id: page" + id + "\n    label: Page " + id + "\n    buttons:\n";
        text +=
            "      - id: p" + id + "b1\n        label: 'One'\n        prompt: |\n          Say one\n          twice\n";
        if (page % 3 == 0) {
            text += "      - group:\n          id: g" + id + "\n          label: Tools\n          buttons:\n";
            text += "            - id: p" + id + "m1\n              label: Member  # in the group\n";
        }
        text +=
            "      - id: p" + id + "b2\n        label: \"Two\"\n        action: keystroke\n        keystroke: cmd+k\n";
    }
    return text + "\ndock:\n  position: top\n";
}

// The bytes of `text` that none of the pieces of `before` holds: those its edit wrote.
std::size_t writtenBytes(const DeckText& text, const DeckText& before) {
    const std::vector<std::string_view> kept = before.pieces();
    std::size_t written = 0;
    for (const std::string_view piece : text.pieces()) {
        const bool shared = std::ranges::any_of(kept, [&](std::string_view old) {
            return std::less_equal<>()(old.data(), piece.data()) &&
                   std::less_equal<>()(piece.data() + piece.size(), old.data() + old.size());
        });
        if (!shared) written += piece.size();
    }
    return written;
}

// The bytes of the lines of `after` from the first that differs from `before` to the last.
std::size_t changedLineBytes(const std::string& before, const std::string& after) {
    const std::size_t prefix = commonPrefix(before, after);
    const std::size_t suffix = commonSuffix(before, after, std::min(before.size(), after.size()) - prefix);
    const std::size_t start = prefix == 0 ? 0 : after.rfind('\n', prefix - 1) + 1;
    const std::size_t end = std::min(after.find('\n', after.size() - suffix), after.size() - 1) + 1;
    return end - start;
}

struct Counts {
    int followed = 0;
    int unfollowed = 0;
};

// How an edit's text is told: in pieces, or in one string (the costly way).
enum class Told { inPieces, inOneString };

// One batch on the kept deck and on the whole text; the kept deck moves on as a checked write
// would move it. Now and then an edit it followed is taken back, as a refused write would be.
void compareBatch(std::string& text, std::optional<KeptDeck>& kept, const std::vector<ConfigDocumentEdit>& edits,
                  bool takeBack, Told how, Counts& counts) {
    const auto full = edited(text, edits);
    const auto fullDeck = full ? decodes(*full) : std::nullopt;
    std::optional<DeckText> toldPieces;
    std::shared_ptr<const std::string> toldString;
    KeptDeck::Outcome outcome =
        how == Told::inPieces
            ? kept->edit(edits, [&](const DeckText& edited) { toldPieces = edited; })
            : kept->edit(edits, [&](const std::shared_ptr<const std::string>& edited) { toldString = edited; });
    if (auto* edit = std::get_if<KeptDeck::Edit>(&outcome)) {
        ++counts.followed;
        ASSERT_TRUE(full.has_value()) << full.error().describe();
        ASSERT_EQ(kept->text(), *full);
        ASSERT_TRUE(kept->deckText() == *full);
        // A text told early is the one the edits end with (a last edit that changed nothing
        // tells none).
        if (toldString) {
            EXPECT_EQ(toldString, kept->sharedText());
        }
        if (toldPieces) {
            EXPECT_TRUE(toldPieces->isSameAs(kept->deckText()));
        }
        EXPECT_TRUE(kept->indexed().index == indexOf(*full)) << *full;
        EXPECT_EQ(kept->indexed().lineEnding, IndexedText(indexOf(*full)).lineEnding);
        ASSERT_TRUE(fullDeck.has_value()) << "the kept deck decoded a text that does not decode:\n" << *full;
        ASSERT_EQ(edit->deck, *fullDeck) << *full;
        if (takeBack) {
            kept->restore();
        } else {
            kept->commit(std::move(*edit));
            EXPECT_EQ(kept->ids(), DeckIds(fullDeck->pages));
            text = *full;
        }
    } else if (const auto* failure = std::get_if<ConfigYAMLEditor::Failure>(&outcome)) {
        ++counts.followed;
        ASSERT_FALSE(full.has_value()) << "the whole text was edited:\n" << *full;
        EXPECT_EQ(*failure, full.error());
    } else if (std::holds_alternative<KeptDeck::Unchanged>(outcome)) {
        ++counts.followed;
        ASSERT_TRUE(full.has_value()) << full.error().describe();
        EXPECT_EQ(*full, text);
    } else {
        ++counts.unfollowed;
        // The checked write edits the whole text and keeps the deck it verified.
        if (full && fullDeck && *full != text) {
            kept = keptDeckOf(*full);
            text = *full;
        }
    }
    ASSERT_FALSE(kept->isLost());
    // The kept deck is the deck of the text.
    ASSERT_EQ(kept->text(), text);
    EXPECT_TRUE(kept->indexed().index == indexOf(text));
}

void runBatches(std::string text, std::uint32_t seed, int steps, RandomEdits::Texts texts, Counts& counts) {
    std::optional<KeptDeck> kept = keptDeckOf(text);
    RandomEdits random(seed, texts);
    std::mt19937 sizes(seed);
    const ChromeRowProvisioner provisioner;
    for (int step = 0; step < steps; ++step) {
        const Config deck = decodedDeck(text);
        std::vector<EditOperation> operations;
        const int count = std::uniform_int_distribution<int>(1, 3)(sizes);
        for (int i = 0; i < count; ++i) operations.push_back(random.next(deck));
        SCOPED_TRACE("step " + std::to_string(step) + ": " + coding_test::jsonText(codec::encodeJSON(operations)));
        compareBatch(text, kept, expandedEdits(deck, operations, {&provisioner}), step % 5 == 4,
                     step % 3 == 2 ? Told::inOneString : Told::inPieces, counts);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(KeptDeck, RandomBatchesOnAMultiPageDeckGiveWhatTheWholeTextGives) {
    Counts counts;
    for (std::uint32_t seed = seedBase() + 1; seed <= seedBase() + 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        runBatches(pagesDeck(12), seed, 40, RandomEdits::Texts::plain, counts);
        runBatches(withLineEnding(pagesDeck(6), "\r\n"), seed + 100, 20, RandomEdits::Texts::varied, counts);
    }
    // The common edits are followed; the others (chrome rows that add top-level blocks, the
    // last page taken) are few.
    EXPECT_GT(counts.followed, 4 * counts.unfollowed) << counts.followed << " followed, " << counts.unfollowed;
    std::printf("%d followed, %d not\n", counts.followed, counts.unfollowed);
}

TEST(KeptDeck, RandomBatchesOnLayoutDecksGiveWhatTheWholeTextGivesOrAreLeftToIt) {
    Counts counts;
    for (const std::string deckName : {"end_block.yaml", "deep_comment.yaml", "merge_keys.yaml", "scalar_anchor.yaml",
                                       "aliased_section_order.yaml", "block_properties.yaml", "line_comment.yaml"}) {
        for (const std::string lineEnding : {"\n", "\r\n"}) {
            SCOPED_TRACE(deckName + (lineEnding == "\n" ? " LF" : " CRLF"));
            for (std::uint32_t seed = seedBase() + 1; seed <= seedBase() + 3; ++seed) {
                SCOPED_TRACE("seed " + std::to_string(seed));
                runBatches(withLineEnding(layoutFixture(deckName), lineEnding), seed, 25, RandomEdits::Texts::varied,
                           counts);
            }
        }
    }
    for (const std::string deckName : {"commented_deck.yaml", "deck.yaml"}) {
        SCOPED_TRACE(deckName);
        for (std::uint32_t seed = seedBase() + 1; seed <= seedBase() + 4; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            runBatches(fixture(deckName), seed, 30, RandomEdits::Texts::varied, counts);
        }
    }
    EXPECT_GT(counts.followed, 0);
    std::printf("%d followed, %d not\n", counts.followed, counts.unfollowed);
}

TEST(KeptDeck, TheCommonEditsOfALargeDeckAreFollowed) {
    const std::string text = pagesDeck(30);
    KeptDeck kept = keptDeckOf(text);
    const std::vector<EditOperation> operations = {
        EditOperation::update(button("p15b1"), {{"label", EditFieldValue::text("Renamed")}}),
        EditOperation::update(button("p30b2"), {{"label", EditFieldValue::text("Last")}}),
        EditOperation::update(button("p1b1"), {{"label", EditFieldValue::text("First")}}),
        EditOperation::insert(ButtonConfig{.id = "new", .label = "New"}, onPage("page30", 3)),
        EditOperation::insert(ConfigPage{.id = "fresh", .label = "Fresh"}, amongPages(30)),
        EditOperation::delete_(page("page7")),
        EditOperation::delete_(button("p9m1")),
        EditOperation::move(button("p3b1"), onPage("page27", 0)),
        EditOperation::move(page("page2"), amongPages(20)),
        EditOperation::update(section("g12"), {{"collapsed", EditFieldValue::boolean(true)}}),
    };
    for (const EditOperation& operation : operations) {
        SCOPED_TRACE(coding_test::jsonText(codec::encodeJSON(operation)));
        std::optional<DeckText> told;
        const KeptDeck::Outcome outcome =
            kept.edit({ConfigDocumentEdit::client(operation)}, [&](const DeckText& edited) { told = edited; });
        const auto* edit = std::get_if<KeptDeck::Edit>(&outcome);
        ASSERT_NE(edit, nullptr) << outcome.index();
        const std::string whole = editedText(text, operation);
        EXPECT_EQ(kept.text(), whole);
        ASSERT_TRUE(told.has_value());
        EXPECT_TRUE(told->isSameAs(kept.deckText()));
        EXPECT_TRUE(kept.deckTextBefore() == text);
        // The edit wrote the lines it changed and took every other one from the text before
        // (a move or an insert writes a whole item, which may hold lines like those around it).
        if (std::holds_alternative<EditOperation::Update>(operation.value)) {
            EXPECT_LE(writtenBytes(*told, kept.deckTextBefore()), changedLineBytes(text, whole));
        } else {
            EXPECT_LT(writtenBytes(*told, kept.deckTextBefore()), whole.size() / 20);
        }
        EXPECT_EQ(edit->deck, decodedDeck(kept.text()));
        // The pages away from the change are the kept deck's own, not copies.
        std::set<const ConfigPage*> keptPages;
        for (const ConfigPage& page : kept.deck().pages) keptPages.insert(&page);
        const auto shared =
            std::ranges::count_if(edit->deck.pages, [&](const ConfigPage& p) { return keptPages.contains(&p); });
        EXPECT_GE(shared + 3, static_cast<long>(kept.deck().pages.size()));
        kept.restore();
        ASSERT_EQ(kept.text(), text);
    }
}

TEST(KeptDeck, TheTextOfManyEditsIsJoinedOffTheirRoadAndReadsAsTheWholeText) {
    std::string text = pagesDeck(40);
    KeptDeck kept = keptDeckOf(text);
    const auto relabel = [&](int edit) {
        const EditOperation operation = EditOperation::update(button("p" + std::to_string(1 + edit % 40) + "b1"),
                                                              {{"label", EditFieldValue::text(std::to_string(edit))}});
        auto outcome = kept.edit({ConfigDocumentEdit::client(operation)}, [](const DeckText&) {});
        text = editedText(text, operation);
        return outcome;
    };
    int edits = 0;
    while (!kept.textToJoin()) {
        ASSERT_LT(edits, 100) << "the kept text never asks to be joined";
        auto outcome = relabel(edits++);
        ASSERT_TRUE(std::holds_alternative<KeptDeck::Edit>(outcome));
        EXPECT_FALSE(kept.textToJoin()) << "an edit under way was offered to join";
        kept.commit(std::get<KeptDeck::Edit>(std::move(outcome)));
    }
    EXPECT_GE(kept.deckText().pieceCount(), DeckText::joinFrom);
    ASSERT_TRUE(kept.deckText() == text);
    // The text in one string, the costly way, is one string for as long as the text is kept.
    EXPECT_EQ(kept.text(), text);
    EXPECT_EQ(kept.sharedText(), kept.sharedText());

    // Joined on another thread; an edit committed meanwhile makes that join stale.
    const DeckText::Joined stale = DeckText::joining(*kept.textToJoin());
    auto outcome = relabel(edits++);
    kept.commit(std::get<KeptDeck::Edit>(std::move(outcome)));
    EXPECT_FALSE(kept.adoptJoined(stale));
    EXPECT_TRUE(kept.deckText() == text);

    std::optional<DeckText::Joined> joined;
    std::thread([&, toJoin = *kept.textToJoin()] { joined = DeckText::joining(toJoin); }).join();
    ASSERT_TRUE(kept.adoptJoined(*joined));
    EXPECT_EQ(kept.deckText().pieceCount(), 1U);
    EXPECT_TRUE(kept.deckText() == text);
    EXPECT_EQ(kept.sharedText(), kept.deckText().wholeBuffer()) << "the joined text's string was copied again";
    EXPECT_TRUE(kept.indexed().index == indexOf(text));
    outcome = relabel(edits++);
    ASSERT_TRUE(std::holds_alternative<KeptDeck::Edit>(outcome));
    EXPECT_TRUE(kept.deckText() == text);
    EXPECT_TRUE(kept.indexed().index == indexOf(text));
}

TEST(KeptDeck, WhatOnlyTheWholeTextCanTellIsLeftToIt) {
    const std::string aliased =
        "version: 1\ngrid:\n  columns: 2\npages:\n  - id: a\n    buttons:\n      - id: b\n        label: &name B\n"
        "  - id: c\n    buttons:\n      - id: d\n        label: D\n        prompt: *name\n";
    const std::string unterminated = "version: 1\ngrid:\n  columns: 2\npages:\n  - id: a\n    buttons:\n      - id: b";
    const std::string plain = pagesDeck(3);
    struct Case {
        std::string text;
        ConfigDocumentEdit edit;
    };
    const Case cases[] = {
        // An anchor the change could reach.
        {aliased,
         ConfigDocumentEdit::client(EditOperation::update(button("d"), {{"label", EditFieldValue::text("E")}}))},
        // The whole text gets a line break added and taken off again.
        {unterminated,
         ConfigDocumentEdit::client(EditOperation::update(button("b"), {{"label", EditFieldValue::text("C")}}))},
        // A top-level settings block.
        {plain,
         ConfigDocumentEdit::setChromeRowSettings(
             {SectionType::dock, {{"position", EditFieldValue::text("left")}}, [](Config deck) { return deck; }})},
        // The last page taken: the list's key line changes.
        {pagesDeck(1), ConfigDocumentEdit::client(EditOperation::delete_(page("page1")))},
        // Lines added above settings that are refused with their line number.
        {plain + "tabs:\n  safari:\n    <<: {title: true}\n",
         ConfigDocumentEdit::client(EditOperation::insert(ButtonConfig{.id = "n"}, onPage("page1", 0)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KeptDeck kept = keptDeckOf(c.text);
        EXPECT_TRUE(std::holds_alternative<KeptDeck::Unfollowed>(kept.edit({c.edit})));
        EXPECT_EQ(kept.text(), c.text);
    }
}

// A text block that keeps its final line breaks ("|+") at the end of the text takes every line
// up to the end into its value, a last line of spaces included: what the kept deck reads again
// ends where the text ends.
TEST(KeptDeck, ATextBlockKeepingItsFinalLinesAtTheEndIsFollowedAsTheWholeTextReadsIt) {
    const std::string head = "version: 1\ngrid:\n  columns: 2\npages:\n  - id: a\n    buttons:\n";
    const std::string kept = "      - id: k\n        prompt: |+\n          hello\n";
    const std::string other = "      - id: o\n        label: O\n";
    struct Case {
        std::string text;
        std::string saved;
    };
    const Case cases[] = {
        // A label above the block retyped.
        {head + other + kept, head + "      - id: o\n        label: P\n" + kept},
        // The block's button moved to the end, past a line of spaces.
        {head + kept + other + "           \n", head + other + "           \n" + kept},
        // The same with a line of spaces after the block.
        {head + kept + "          \n" + other, head + other + kept + "          \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        KeptDeck deck = keptDeckOf(c.text);
        KeptDeck::Outcome outcome = deck.follow(std::make_shared<const std::string>(c.saved));
        auto* edit = std::get_if<KeptDeck::Edit>(&outcome);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->deck, decodedDeck(c.saved));
        EXPECT_TRUE(deck.indexed().index == indexOf(c.saved));
        // An edit on the page that the block ends is followed the same way.
        KeptDeck savedDeck = keptDeckOf(c.saved);
        const std::vector<ConfigDocumentEdit> edits = {
            ConfigDocumentEdit::client(EditOperation::update(button("o"), {{"label", EditFieldValue::text("Q")}}))};
        const auto full = edited(c.saved, edits);
        ASSERT_TRUE(full.has_value());
        outcome = savedDeck.edit(edits);
        edit = std::get_if<KeptDeck::Edit>(&outcome);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(savedDeck.text(), *full);
        EXPECT_EQ(edit->deck, decodedDeck(*full));
        EXPECT_TRUE(savedDeck.indexed().index == indexOf(*full));
    }
}

// A deck whose first page lists buttons around a section, with comments between them.
std::string listsDeck() {
    return "version: 1\ngrid:\n  columns: 2\npages:\n"
           "  - id: a\n    label: A\n    buttons:\n"
           "      # The first\n      - id: a1\n        label: One\n"
           "      - id: a2\n        label: Two  # kept short\n"
           "      - group:\n          id: g\n          label: G\n          buttons:\n"
           "            - id: g1\n              label: G1\n"
           "            - id: g2\n              label: G2\n\n"
           "            - id: g3\n              label: G3\n"
           "      - id: a3\n        label: Three\n        prompt: |\n          Say\n\n          # not a comment\n"
           "      - id: a4\n        label: Four\n"
           "    sortOrder: alpha\n"
           "  - id: b\n    buttons:\n      - id: b1\n        label: B1\n"
           "dock:\n  position: top\n";
}

std::string withChange(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("not in the deck: " + from);
    return text.replace(at, from.size(), to);
}

// A change inside one buttons list reads only the buttons around it again and decodes only
// those, the page's other entries staying the kept deck's own; anything else is read page by
// page. Either way the index and the deck are those of the whole new text.
TEST(KeptDeck, AChangeInsideOneButtonsListReadsOnlyTheButtonsAroundIt) {
    enum class Read { buttons, pages, none };
    struct Reading {
        Read read;
        // For `buttons`: the section entry and the buttons read again.
        std::optional<std::size_t> section = std::nullopt;
        ItemSpan replaced = {};
    };
    const auto buttons = [](std::size_t first, std::size_t replaced) {
        return Reading{Read::buttons, std::nullopt, {first, first + replaced}};
    };
    const auto members = [](std::size_t first, std::size_t replaced) {
        return Reading{Read::buttons, 2, {first, first + replaced}};
    };
    const Reading pages{Read::pages};
    const Reading none{Read::none};
    struct Case {
        const char* what;
        std::string from;
        std::string to;
        Reading reading;
        // A second change, made after the first.
        std::string thenFrom = {};
        std::string thenTo = {};
    };
    const std::string a1 = "      - id: a1\n        label: One\n";
    const std::string a2 = "      - id: a2\n        label: Two  # kept short\n";
    const std::string a4 = "      - id: a4\n        label: Four\n";
    const std::string block = "label: Two  # kept short\n        prompt: |\n          Hi\n";
    const Case cases[] = {
        {"a middle button's label", "label: Two  #", "label: Deux  #", buttons(1, 1)},
        {"the first button's label", "label: One", "label: Un", buttons(0, 1)},
        {"the label of the button after the section", "label: Three", "label: Trois", buttons(3, 1)},
        {"the comment above the first button", "# The first", "# The very first", buttons(0, 1)},
        {"a comment put above a button it then owns", a2, "      # Second\n" + a2, buttons(0, 2)},
        {"a button put in", a2, "      - id: new\n        label: New\n" + a2, buttons(0, 1)},
        {"a button taken out", a2, "", buttons(0, 2)},
        {"two buttons swapped", a1 + a2, a2 + a1, buttons(0, 2)},
        {"a key put in with its text block", "label: Two  # kept short\n", block, buttons(1, 1)},
        // A blank line the section after it may own.
        {"a text block put in, a blank line after it", "label: Two  # kept short\n", block + "\n", pages},
        {"a section member's label", "label: G2", "label: Gee", members(1, 1)},
        {"a blank line put in between members", "label: G1\n", "label: G1\n\n", members(0, 2)},
        {"a member put in a section", "            - id: g2\n",
         "            - id: gn\n              label: GN\n            - id: g2\n", members(0, 1)},
        // Lines the last member owned.
        {"a blank line between members taken out", "label: G2\n\n", "label: G2\n", pages},
        // Around the lists' ends and outside them, the pages are read again.
        {"the last button's label", "label: Four", "label: Quatre", pages},
        {"the last member's label", "label: G3", "label: Gee", pages},
        {"the section's own label", "label: G\n", "label: Gee\n", pages},
        {"the page's own key", "label: A\n", "label: Eh\n", pages},
        {"the page's key after its buttons", "sortOrder: alpha", "sortOrder: deck", pages},
        {"a button moved to another page", a4, "", pages, "        label: B1\n", "        label: B1\n" + a4},
        {"a button moved across the section", a2, "", pages, "      - id: a3\n", a2 + "      - id: a3\n"},
        {"a button indented into the one before it", a2, "        - id: a2\n          label: Two  # kept short\n",
         none},
        {"a button's id taken by another", "id: a2\n", "id: a3\n", none},
        {"a button's id used elsewhere", "id: a2\n", "id: b1\n", none},
        {"a button that is no longer one", "      - id: a2\n", "      - a2\n", none},
    };
    for (const std::string lineEnding : {"\n", "\r\n"}) {
        const std::string text = withLineEnding(listsDeck(), lineEnding);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (lineEnding == "\n" ? " LF" : " CRLF"));
            std::string saved = withChange(text, withLineEnding(c.from, lineEnding), withLineEnding(c.to, lineEnding));
            if (!c.thenFrom.empty()) {
                saved = withChange(saved, withLineEnding(c.thenFrom, lineEnding), withLineEnding(c.thenTo, lineEnding));
            }

            auto index = indexOf(text);
            const auto spliced = index.splice(DeckText(saved));
            const auto* reread = spliced ? std::get_if<SplicedButtons>(&*spliced) : nullptr;
            switch (c.reading.read) {
                case Read::buttons:
                    ASSERT_NE(reread, nullptr);
                    EXPECT_EQ(reread->page, 0U);
                    EXPECT_EQ(reread->section, c.reading.section);
                    EXPECT_EQ(reread->replaced, c.reading.replaced);
                    break;
                case Read::pages: EXPECT_TRUE(spliced && std::holds_alternative<SplicedPages>(*spliced)); break;
                case Read::none: EXPECT_FALSE(spliced.has_value()); break;
            }
            if (spliced) {
                EXPECT_TRUE(index == indexOf(saved));
            } else {
                EXPECT_EQ(index.text(), text);
            }

            KeptDeck kept = keptDeckOf(text);
            KeptDeck::Outcome outcome = kept.follow(std::make_shared<const std::string>(saved));
            const auto* edit = std::get_if<KeptDeck::Edit>(&outcome);
            if (c.reading.read == Read::none) {
                EXPECT_TRUE(std::holds_alternative<KeptDeck::Unfollowed>(outcome));
                continue;
            }
            ASSERT_NE(edit, nullptr);
            ASSERT_EQ(edit->deck, decodedDeck(saved));
            // The entries of the page that were not read again are the kept deck's own.
            if (c.reading.read == Read::buttons) {
                const PageEntries& keptEntries = kept.deck().pages[0].buttons;
                const PageEntries& entries = edit->deck.pages[0].buttons;
                EXPECT_EQ(&entries[entries.size() - 1], &keptEntries[keptEntries.size() - 1]);
                EXPECT_EQ(&edit->deck.pages[1], &kept.deck().pages[1]);
            }
        }
    }
}

// Every kind of change, made by the phone's edits or saved from outside, through the kept deck
// (which follows the index over the change and decodes only what it read again) and through the
// whole text (edited, indexed and decoded anew): both give the same text, index and deck, or the
// kept deck leaves to the whole text what it refuses. Run with LF and with CR LF line endings.
TEST(KeptDeck, EveryKindOfChangeGivesWhatTheWholeTextGives) {
    enum class Path { followed, refused, unfollowed };
    struct Case {
        const char* what;
        // Either edits, or an outside save that replaces `from` with `to` in the deck text.
        std::vector<EditOperation> operations;
        std::string from = {};
        std::string to = {};
        // What the kept deck does: follows the change, refuses the edits as the whole text
        // does, or leaves the change to the whole text, whose index refuses it.
        Path path = Path::followed;
    };
    const auto label = [](EditTarget target, const char* text) {
        return EditOperation::update(std::move(target), {{"label", EditFieldValue::text(text)}});
    };
    const auto newButton = [](const char* id) { return ButtonConfig{.id = id, .label = "New"}; };
    const std::string a1 = "      # The first\n      - id: a1\n";
    const std::string a3 = "      - id: a3\n";
    const std::string g1 = "            - id: g1\n";
    const std::string b = "  - id: b\n";
    const Case cases[] = {
        // Edits from a phone.
        {"a button's label", {label(button("a2"), "Deux")}},
        {"a section member's label", {label(button("g2"), "Gee")}},
        {"the last button's label", {label(button("a4"), "Quatre")}},
        {"a button put first", {EditOperation::insert(newButton("n"), onPage("a", 0))}},
        {"a button put last", {EditOperation::insert(newButton("n"), onPage("b", 1))}},
        {"a member put first in a section", {EditOperation::insert(newButton("n"), inSection("a", "g", 0))}},
        {"a button deleted", {EditOperation::delete_(button("a3"))}},
        {"a section member deleted", {EditOperation::delete_(button("g1"))}},
        {"a button moved to another page", {EditOperation::move(button("a1"), onPage("b", 0))}},
        {"a button moved into a section", {EditOperation::move(button("a2"), inSection("a", "g", 1))}},
        {"a button moved within its list", {EditOperation::move(button("a4"), onPage("a", 0))}},
        {"a section's label", {EditOperation::update(section("g"), {{"label", EditFieldValue::text("Tools")}})}},
        {"a section put in", {EditOperation::insert(ButtonGroup{.id = "s", .label = "S"}, onPage("b", 0))}},
        {"a section deleted", {EditOperation::delete_(section("g"))}},
        {"a section moved", {EditOperation::move(section("g"), onPage("b", 1))}},
        {"a page's label", {EditOperation::update(page("a"), {{"label", EditFieldValue::text("Eh")}})}},
        {"a page put first", {EditOperation::insert(ConfigPage{.id = "p", .label = "P"}, amongPages(0))}},
        {"a page deleted", {EditOperation::delete_(page("a"))}},
        {"a page moved", {EditOperation::move(page("b"), amongPages(0))}},
        {"a batch over two pages",
         {label(button("b1"), "Bee"), EditOperation::move(button("a3"), onPage("b", 0)), label(button("g3"), "G")}},
        {"a button that is not there", {label(button("zz"), "Z")}, {}, {}, Path::refused},
        // Left to the whole text, whose index refuses them.
        {"a button whose id another has",
         {EditOperation::insert(newButton("b1"), onPage("a", 0))},
         {},
         {},
         Path::unfollowed},
        {"a page whose id another has",
         {EditOperation::insert(ConfigPage{.id = "b"}, amongPages(0))},
         {},
         {},
         Path::unfollowed},
        // Saves from outside.
        {"a label retyped", {}, "label: Two  #", "label: Zwei  #"},
        {"a comment line put above a button", {}, a3, "      # Third\n" + a3},
        {"a comment line put between members", {}, g1, "            # first member\n" + g1},
        {"a comment line taken out", {}, a1, "      - id: a1\n"},
        {"a comment line put between pages", {}, b, "  # Page b\n" + b},
        {"a blank line put above a page", {}, b, "\n" + b},
        {"a button's lines doubled",
         {},
         "      - id: a4\n        label: Four\n",
         "      - id: a4\n        label: Four\n      - id: a5\n        label: Four\n"},
        {"a page's key after its buttons changed", {}, "sortOrder: alpha", "sortOrder: deck"},
        // Repeated ids, which the whole text refuses: the kept deck must not take them.
        {"a button put first whose id a later button has", {}, a1, "      - id: a3\n" + a1, Path::unfollowed},
        {"a button put first whose id the last button has", {}, a1, "      - id: a4\n" + a1, Path::unfollowed},
        {"a member put first whose id a later member has", {}, g1, "            - id: g3\n" + g1, Path::unfollowed},
        {"a button put first whose id a member has", {}, a1, "      - id: g2\n" + a1, Path::unfollowed},
        {"a button put first whose id another page's button has", {}, a1, "      - id: b1\n" + a1, Path::unfollowed},
        {"a button put in the middle whose id an earlier button has",
         {},
         a3,
         "      - id: a1\n" + a3,
         Path::unfollowed},
        {"a page put first whose id a later page has",
         {},
         "  - id: a\n",
         "  - id: b\n    buttons: []\n  - id: a\n",
         Path::unfollowed},
        {"a page put last whose id an earlier page has", {}, "dock:", "  - id: a\ndock:", Path::unfollowed},
        {"a button's id changed to a later one's", {}, "id: a2\n", "id: a4\n", Path::unfollowed},
    };
    for (const std::string lineEnding : {"\n", "\r\n"}) {
        const std::string text = withLineEnding(listsDeck(), lineEnding);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (lineEnding == "\n" ? " LF" : " CRLF"));
            KeptDeck kept = keptDeckOf(text);
            KeptDeck::Outcome outcome = KeptDeck::Unfollowed{};
            std::expected<std::string, ConfigYAMLEditor::Failure> whole;
            if (!c.operations.empty()) {
                std::vector<ConfigDocumentEdit> edits;
                for (const EditOperation& operation : c.operations)
                    edits.push_back(ConfigDocumentEdit::client(operation));
                whole = edited(text, edits);
                outcome = kept.edit(edits);
            } else {
                whole = withChange(text, withLineEnding(c.from, lineEnding), withLineEnding(c.to, lineEnding));
                outcome = kept.follow(std::make_shared<const std::string>(*whole));
            }
            switch (c.path) {
                case Path::followed: {
                    const auto* edit = std::get_if<KeptDeck::Edit>(&outcome);
                    ASSERT_NE(edit, nullptr) << outcome.index();
                    ASSERT_TRUE(whole.has_value()) << whole.error().describe();
                    EXPECT_EQ(kept.text(), *whole);
                    EXPECT_TRUE(kept.indexed().index == indexOf(*whole));
                    EXPECT_EQ(kept.indexed().lineEnding, IndexedText(indexOf(*whole)).lineEnding);
                    EXPECT_EQ(edit->deck, decodedDeck(*whole));
                    kept.commit(*edit);
                    EXPECT_EQ(kept.ids(), DeckIds(decodedDeck(*whole).pages));
                    break;
                }
                case Path::refused: {
                    const auto* failure = std::get_if<ConfigYAMLEditor::Failure>(&outcome);
                    ASSERT_NE(failure, nullptr) << outcome.index();
                    ASSERT_FALSE(whole.has_value());
                    EXPECT_EQ(*failure, whole.error());
                    EXPECT_EQ(kept.text(), text);
                    break;
                }
                case Path::unfollowed: {
                    EXPECT_TRUE(std::holds_alternative<KeptDeck::Unfollowed>(outcome)) << outcome.index();
                    EXPECT_EQ(kept.text(), text);
                    EXPECT_TRUE(kept.indexed().index == indexOf(text));
                    // The whole text holds an id twice, which its index refuses (and the checked
                    // write's rules with it).
                    ASSERT_TRUE(whole.has_value()) << whole.error().describe();
                    EXPECT_FALSE(ConfigYAMLIndex::build(*whole).has_value()) << "the whole text indexes";
                    // The index alone does not follow it either.
                    ConfigYAMLIndex index = indexOf(text);
                    EXPECT_FALSE(index.splice(DeckText(*whole)).has_value());
                    EXPECT_EQ(index.text(), text);
                    break;
                }
            }
        }
    }
}

// The text with a few lines changed as a person or a tool saving the file might change them:
// a value retyped, a line removed, doubled, indented otherwise, one of a few lines put in, or an
// item's dash line copied elsewhere (an id the deck then holds twice).
std::string mutated(const std::string& text, std::mt19937& random) {
    std::vector<std::string> lines = ConfigYAMLIndex::lines(text);
    static const std::vector<std::string> inserted = {"      - id: extra\n        label: Extra",
                                                      "  - id: newpage\n    label: New",
                                                      "    label: Relabelled",
                                                      "        # a comment",
                                                      "",
                                                      "      - id: p1b1",
                                                      "        label: [unclosed",
                                                      "---",
                                                      "  bad",
                                                      "dock:",
                                                      "        label: &anchor A",
                                                      "        prompt: *anchor",
                                                      "\tlabel: tab",
                                                      "    buttons: []"};
    const int changes = std::uniform_int_distribution<int>(1, 3)(random);
    for (int change = 0; change < changes && lines.size() > 1; ++change) {
        // The last piece is the empty one after the final line break.
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, lines.size() - 2)(random);
        std::string& line = lines[at];
        switch (std::uniform_int_distribution<int>(0, 5)(random)) {
            case 0:
                if (const std::size_t colon = line.find(": "); colon != std::string::npos) {
                    line = line.substr(0, colon + 2) + "Changed " + std::to_string(at);
                }
                break;
            case 1: lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at)); break;
            case 2: lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line); break;
            case 3: line = line.starts_with("  ") && random() % 2 == 0 ? line.substr(2) : "  " + line; break;
            case 4:
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), inserted[random() % inserted.size()]);
                break;
            default: {
                std::vector<std::string> dashLines;
                for (const std::string& candidate : lines) {
                    if (candidate.find("- id: ") != std::string::npos) dashLines.push_back(candidate);
                }
                if (!dashLines.empty()) {
                    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                                 dashLines[random() % dashLines.size()]);
                }
            }
        }
    }
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) joined += (i == 0 ? "" : "\n") + lines[i];
    return joined;
}

// Texts saved from outside, followed or left to the whole text: what the kept deck follows is
// what parsing, indexing and decoding the whole new text gives.
// The page of a button, for the applier to look there first: a page's own button and a group
// member; none for an id that no button has.
TEST(KeptDeck, AnIndexBuiltWhileTheDeckIsDecodedFromTheSameTreeKeepsTheSameDeck) {
    const std::string text = pagesDeck(12);
    auto document = yaml::parse(text);
    ASSERT_TRUE(document.has_value());
    std::optional<std::expected<ConfigYAMLIndex, ConfigYAMLEditError>> index;
    std::thread indexing(
        [&] { index = ConfigYAMLIndex::build(std::make_shared<const std::string>(text), (*document)->root()); });
    auto deck = codec::decodeYAML<Config>((*document)->root());
    indexing.join();
    ASSERT_TRUE(deck.has_value() && index && index->has_value());

    KeptDeck kept = KeptDeck::make(std::move(**index), std::move(*deck));
    const KeptDeck whole = keptDeckOf(text);
    EXPECT_TRUE(kept.indexed().index == whole.indexed().index);
    EXPECT_EQ(kept.deck(), whole.deck());
    EXPECT_EQ(kept.ids(), whole.ids());
    const EditOperation relabel = EditOperation::update(button("p7b1"), {{"label", EditFieldValue::text("Seven")}});
    auto outcome = kept.edit({ConfigDocumentEdit::client(relabel)});
    ASSERT_TRUE(std::holds_alternative<KeptDeck::Edit>(outcome));
    EXPECT_TRUE(kept.deckText() == editedText(text, relabel));
}

TEST(KeptDeck, TheIndexPlacesAButtonOnItsPage) {
    const KeptDeck kept = keptDeckOf(pagesDeck(4));
    EXPECT_EQ(kept.pageOfOnlyButton("p1b1"), 0U);
    EXPECT_EQ(kept.pageOfOnlyButton("p2b2"), 1U);
    EXPECT_EQ(kept.pageOfOnlyButton("p3m1"), 2U);
    EXPECT_EQ(kept.pageOfOnlyButton("p4b1"), 3U);
    EXPECT_EQ(kept.pageOfOnlyButton("page2"), std::nullopt);
    EXPECT_EQ(kept.pageOfOnlyButton("g3"), std::nullopt);
    EXPECT_EQ(kept.pageOfOnlyButton("missing"), std::nullopt);
}

TEST(KeptDeck, TextsSavedFromOutsideGiveWhatTheWholeTextGivesOrAreLeftToIt) {
    Counts counts;
    int refused = 0;
    std::vector<std::string> decks = {pagesDeck(12), withLineEnding(pagesDeck(6), "\r\n")};
    for (const std::string name :
         {"end_block.yaml", "deep_comment.yaml", "merge_keys.yaml", "block_properties.yaml", "line_comment.yaml"}) {
        decks.push_back(layoutFixture(name));
    }
    for (std::size_t deck = 0; deck < decks.size(); ++deck) {
        std::string text = decks[deck];
        std::optional<KeptDeck> kept = keptDeckOf(text);
        const std::uint32_t seed = seedBase() + static_cast<std::uint32_t>(deck + 1);
        std::mt19937 random(seed);
        for (int step = 0; step < 150; ++step) {
            const std::string saved = mutated(text, random);
            SCOPED_TRACE("deck " + std::to_string(deck) + " (seed " + std::to_string(seed) + ") step " +
                         std::to_string(step) + ":\n" + saved);
            const std::optional<Config> full = decodes(saved);
            KeptDeck::Outcome outcome = kept->follow(std::make_shared<const std::string>(saved));
            if (auto* edit = std::get_if<KeptDeck::Edit>(&outcome)) {
                ++counts.followed;
                ASSERT_TRUE(full.has_value()) << "the kept deck decoded a text that does not decode";
                ASSERT_EQ(kept->text(), saved);
                EXPECT_TRUE(kept->indexed().index == indexOf(saved));
                ASSERT_EQ(edit->deck, *full);
                if (step % 4 == 3) {
                    kept->restore();
                } else {
                    kept->commit(std::move(*edit));
                    EXPECT_EQ(kept->ids(), DeckIds(full->pages));
                    text = saved;
                }
            } else if (std::holds_alternative<KeptDeck::Unchanged>(outcome)) {
                EXPECT_EQ(saved, text);
            } else {
                ASSERT_TRUE((std::holds_alternative<KeptDeck::Unfollowed>(outcome)));
                // A load of the whole text keeps it, when it loads and the editor can index it.
                if (full && ConfigYAMLIndex::build(saved)) {
                    ++counts.unfollowed;
                    kept = keptDeckOf(saved);
                    text = saved;
                } else {
                    ++refused;
                }
            }
            ASSERT_FALSE(kept->isLost());
            ASSERT_EQ(kept->text(), text);
            EXPECT_TRUE(kept->indexed().index == indexOf(text));
        }
    }
    // Random lines often break the deck or hold an id twice, which the whole text refuses too. Of
    // the saves it takes, those outside the pages list are for the whole text to read; the
    // kept deck follows more than a third of them.
    EXPECT_GT(counts.followed, counts.unfollowed / 2) << counts.followed << " followed, " << counts.unfollowed;
    std::printf("%d followed, %d not, %d refused\n", counts.followed, counts.unfollowed, refused);
}

}  // namespace
}  // namespace corvane
