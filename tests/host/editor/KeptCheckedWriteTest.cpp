// The checked write on the deck file the host keeps between edits, against the checked write
// that reads, edits and verifies the whole text: the same random batches (fixed seeds) on one
// deck, run once each way, must answer alike, leave the same file and install the same decks.

#include "host/config/ConfigReloading.h"
#include "host/editor/ConfigMutationService.h"
#include "tests/core/deckedit/RandomEdits.h"
#include "tests/host/editor/EditorFixture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThreadPool>

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace corvane {
namespace {

using host_test::applied;
using host_test::editParams;

// The service's reloads, for an editor that works through a deck file of its own on the same
// path, which keeps no deck: every edit reads and verifies the text.
class WholeTextReloader final : public ConfigReloading {
public:
    explicit WholeTextReloader(ConfigService& service) : service_(service) {}
    std::expected<void, ConfigError> reloadSuppressingBroadcast(DeckFile::Change&) override {
        DeckFile::Change change = *host_test::run(service_.deckFile().change());
        return service_.reloadSuppressingBroadcast(change);
    }

private:
    ConfigService& service_;
};

// What one batch did, as a phone and the host see it.
struct Step {
    std::optional<EditRejection> refusal;
    bool changed = false;
    std::vector<std::string> answeredPages;
    std::string file;
    Config configured;
    Config effective;

    bool operator==(const Step&) const = default;
};

// A deck of `pages` pages with comments, a group on every third page and buttons written in
// the ways decks write them.
std::string commentedPages(int pages) {
    std::string text = "# A deck\nversion: 1\ngrid:\n  columns: 4\n\npages:\n";
    for (int page = 1; page <= pages; ++page) {
        const std::string id = std::to_string(page);
        text += "\n  # Page " + id + "\n  - id: page" + id + "\n    label: Page " + id + "\n    buttons:\n";
        text += "      - id: p" + id + "b1\n        label: 'One'\n        prompt: |\n          Say one\n";
        if (page % 3 == 0) {
            text += "      - group:\n          id: g" + id + "\n          buttons:\n";
            text += "            - id: p" + id + "m1\n              label: Member  # in the group\n";
        }
        text +=
            "      - id: p" + id + "b2\n        label: \"Two\"\n        action: keystroke\n        keystroke: cmd+k\n";
    }
    return text;
}

// An insert of a button with the id of one of the deck's pages, sections or buttons.
EditOperation takenIdInsert(const Config& deck, int step) {
    const editor_test::Ids ids = editor_test::idsOf(deck);
    std::vector<std::string> taken = ids.pages;
    taken.insert(taken.end(), ids.sections.begin(), ids.sections.end());
    taken.insert(taken.end(), ids.buttons.begin(), ids.buttons.end());
    const std::string& id = taken[static_cast<std::size_t>(step) % taken.size()];
    return EditOperation::insert(ButtonConfig{.id = id, .label = "Again"}, editor_test::onPage(deck.pages[0].id, 0));
}

class KeptCheckedWriteTest : public host_test::EditorTest {
protected:
    // The load's worker has made the kept deck file and handed it over.
    void settle() {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Runs `steps` random batches from `deck`; `kept` lets the edits use the kept deck file.
    std::vector<Step> run(const std::string& deck, std::uint32_t seed, int steps, bool kept) {
        settle();
        service.reset();
        publisher.publications.clear();
        startEditing(deck);
        WholeTextReloader wholeText(*service);
        DeckFile unkept(service->documentPath(), home.path());
        ConfigMutationService reference(unkept, state, wholeText, service->configLoadValidator(), clock);
        reference.configure({publisher, snapshots, expanders()});
        ConfigMutationService& editor = kept ? *mutations : reference;

        editor_test::RandomEdits random(seed, editor_test::RandomEdits::Texts::varied);
        std::mt19937 sizes(seed);
        std::vector<Step> done;
        for (int step = 0; step < steps; ++step) {
            settle();
            if (kept && keptDeck()) ++keptEdits;
            std::vector<EditOperation> operations;
            const int count = std::uniform_int_distribution<int>(1, 3)(sizes);
            for (int i = 0; i < count; ++i) operations.push_back(random.next(*state.configured()));
            // Now and then an id the deck holds already, which the id rules refuse.
            if (step % 6 == 5) operations.push_back(takenIdInsert(*state.configured(), step));
            const auto result = applied(editor, editParams("e" + std::to_string(step), operations), {});
            Step made;
            made.file = deckFile();
            made.configured = *state.configured();
            made.effective = *state.effective();
            if (result) {
                made.changed = result->changed;
                for (const ConfigPage& page : result->pages) made.answeredPages.push_back(page.id);
            } else {
                made.refusal = result.error();
            }
            done.push_back(std::move(made));
        }
        return done;
    }

    int keptEdits = 0;
};

TEST_F(KeptCheckedWriteTest, RandomBatchesAnswerWriteAndInstallWhatTheWholeTextDoes) {
    int refused = 0;
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string deck = commentedPages(8);
        const std::vector<Step> whole = run(deck, seed, 25, false);
        const std::vector<Step> kept = run(deck, seed, 25, true);
        ASSERT_EQ(kept.size(), whole.size());
        for (std::size_t step = 0; step < whole.size(); ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            if (whole[step].refusal) ++refused;
            EXPECT_EQ(kept[step].refusal, whole[step].refusal);
            EXPECT_EQ(kept[step].changed, whole[step].changed);
            EXPECT_EQ(kept[step].answeredPages, whole[step].answeredPages);
            ASSERT_EQ(kept[step].file, whole[step].file);
            ASSERT_TRUE(kept[step].configured == whole[step].configured);
            ASSERT_TRUE(kept[step].effective == whole[step].effective);
        }
    }
    // Both roads were taken: most edits on the kept deck file, and refusals among them.
    EXPECT_GT(keptEdits, 60);
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace corvane
