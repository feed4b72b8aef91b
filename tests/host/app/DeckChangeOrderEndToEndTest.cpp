// Phones that change the deck at the same moment, and phones that follow, over real WebSockets
// against the host as the program wires it, on a busy machine. Every phone keeps the deck as a phone does: the
// pages it was served, with each answer and publication applied in the order they arrived.
// After each round its pages must equal what a fresh fetch gives; the phone whose change the
// deck took first must hear its answer before the other change, the other after it.

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "core/editing/EditOperation.h"
#include "core/protocol/ApplyEditsParams.h"
#include "core/services/ConfigDiff.h"
#include "core/services/ConfigPageDiffApplier.h"
#include "tests/host/app/HostAppFixture.h"
#include "tests/host/support/BusyLoops.h"
#include "tests/host/support/TestPhone.h"

#include <QtCore/QRegularExpression>

#include <stdio.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using host_test::TestPhone;

int roundsFromEnvironment() {
    const char* value = std::getenv("CORVANE_ORDER_ROUNDS");
    return value && std::atoi(value) > 0 ? std::atoi(value) : 200;
}

std::string text(const JSONValue& value) { return toJSONText(value).value_or("?"); }

const JSONValue* member(const JSONValue& value, std::string_view key) {
    return value.isObject() ? value.find(key) : nullptr;
}

// The deck as one phone holds it.
class PhoneDeck {
public:
    explicit PhoneDeck(TestPhone& phone) : phone_(phone) {}

    TestPhone& phone() { return phone_; }

    // The page as the phone held it, and as a fresh fetch serves it.
    struct Fetch {
        JSONValue held;
        JSONValue served;
    };
    // Asks for a page and follows every frame up to its answer, which everything the host sent
    // before it precedes.
    Fetch fetch(const std::string& pageId) {
        const std::string id = phone_.request("client.request_page", JSONObject{{"pageId", pageId}});
        phone_.response(id);
        follow();
        return fetches_.at(id);
    }
    // Follows the frames that came since the last look.
    void follow() {
        const std::vector<JSONValue>& frames = phone_.frames();
        for (; seen_ < frames.size(); ++seen_) take(frames[seen_]);
    }
    const JSONValue* page(const std::string& id) const {
        const auto found = pages_.find(id);
        return found == pages_.end() ? nullptr : &found->second;
    }
    // What the phone heard, in order: "answer <request id>", "diff", "button".
    const std::vector<std::string>& heard() const { return heard_; }
    void forget() { heard_.clear(); }
    // Changes of a diff that could not be applied to a page the phone holds.
    int refusedChanges() const { return refused_; }

private:
    void take(const JSONValue& frame) {
        const JSONValue* method = member(frame, "method");
        const JSONValue* params = member(frame, "params");
        if (method && method->isString()) {
            if (method->asString() == "event.config_diff" && params) applyDiff(*params);
            if (method->asString() == "event.button_updated" && params) replaceButton(*member(*params, "button"));
            return;
        }
        const JSONValue* id = member(frame, "id");
        const JSONValue* result = member(frame, "result");
        if (!id || !id->isString() || !result) return;
        heard_.push_back("answer " + id->asString());
        if (const JSONValue* served = member(*result, "page"); served && member(*result, "pageId")) {
            const std::string pageId = member(*result, "pageId")->asString();
            const JSONValue* held = page(pageId);
            fetches_[id->asString()] = Fetch{held ? *held : JSONValue(), *served};
            pages_[pageId] = *served;
        }
        if (const JSONValue* changed = member(*result, "pages"); changed && changed->isArray()) {
            for (const JSONValue& changedPage : changed->asArray()) {
                pages_[member(changedPage, "id")->asString()] = changedPage;
            }
        }
    }

    void applyDiff(const JSONValue& params) {
        heard_.push_back("diff");
        const JSONValue* changes = member(*member(params, "diff"), "changes");
        if (!changes) return;
        for (const JSONValue& encoded : changes->asArray()) {
            auto change = codec::decodeJSON<PathChange>(encoded);
            ASSERT_TRUE(change) << text(encoded);
            // "/pages/<page id>/…": the phone applies what reaches a page it holds.
            const std::string prefix = "/pages/";
            if (!change->path.starts_with(prefix)) continue;
            const std::string pageId =
                change->path.substr(prefix.size(), change->path.find('/', prefix.size()) - prefix.size());
            auto held = pages_.find(pageId);
            if (held == pages_.end()) continue;
            const JSONValue tree(JSONObject{{"pages", JSONArray{held->second}}});
            const std::optional<JSONValue> applied = ConfigPageDiffApplier::applyingChange(*change, tree);
            if (!applied) {
                ++refused_;
                ADD_FAILURE() << "a diff that does not apply: " << text(encoded) << "\nto " << text(held->second);
                continue;
            }
            held->second = member(*applied, "pages")->asArray().at(0);
        }
    }

    void replaceButton(const JSONValue& button) {
        heard_.push_back("button");
        const std::string& id = member(button, "id")->asString();
        for (auto& [pageId, page] : pages_) {
            JSONValue* buttons = page.asObject().find("buttons");
            if (!buttons) continue;
            for (JSONValue& entry : buttons->asArray()) {
                if (member(entry, "id") && member(entry, "id")->asString() == id) entry = button;
            }
        }
    }

    TestPhone& phone_;
    std::size_t seen_ = 0;
    std::map<std::string, JSONValue> pages_;
    std::map<std::string, Fetch> fetches_;
    std::vector<std::string> heard_;
    int refused_ = 0;
};

class DeckChangeOrderEndToEndTest : public host_test::HostAppFixture {
protected:
    void SetUp() override {
        writeDeckOnAFreePort(
            "pages:\n  - id: home\n    buttons:\n      - id: b\n        label: L0\n"
            "      - id: fixed\n        label: Fixed\n  - id: other\n    buttons:\n      - id: o\n");
        app = makeApp();
        start(*app);
        ASSERT_TRUE(app->phoneLink().server().isRunning());
        for (int n = 0; n < 3; ++n) {
            phones.push_back(pairedPhone(*app));
            decks.emplace_back(*phones.back());
        }
        for (PhoneDeck& deck : decks) deck.fetch("home");
    }

    // Sends an edit that labels a button, b unless told; gives the request's id.
    static std::string relabel(TestPhone& phone, const std::string& editId, const std::string& label,
                               const std::string& button = "b") {
        const ApplyEditsParams edit{.editId = editId,
                                    .operations = {EditOperation::update(EditTarget{EditItemKind::button, button},
                                                                         {{"label", EditFieldValue::text(label)}})}};
        return phone.request("client.apply_edits", codec::encodeJSON(edit).asObject());
    }
    static std::string quickRelabel(TestPhone& phone, const std::string& label) {
        return phone.request("client.update_button",
                             JSONObject{{"buttonId", "b"}, {"updates", JSONObject{{"label", label}}}});
    }

    std::string servedLabel() const { return app->configState().effective()->pages[0].buttons[0].button()->label; }
    std::optional<std::string> servedOtherLabel() const {
        return app->configState().effective()->pages[1].buttons[0].button()->label;
    }

    // Another program saves the deck as editors do (a new file renamed over it) with button o
    // labelled anew, and the watcher reports it.
    void saveOtherLabelOutside(const std::string& label) {
        QString text = QString::fromUtf8(home.readFile(".corvane/buttons.yaml"));
        text.replace(QRegularExpression("- id: o\n(        label: [^\n]*\n)?"),
                     QString::fromStdString("- id: o\n        label: " + label + "\n"));
        home.writeFile(".corvane/saved-elsewhere.yaml", text.toUtf8());
        ASSERT_EQ(::rename(home.filePath(".corvane/saved-elsewhere.yaml").toLocal8Bit().constData(),
                           home.filePath(".corvane/buttons.yaml").toLocal8Bit().constData()),
                  0);
        reportDeckChanged();
    }
    void reportDeckChanged() {
        fileEvents.report(home.filePath(".corvane/buttons.yaml"));
        clock.advance(std::chrono::milliseconds(100));
    }

    // Every phone's page equals a fresh fetch of it; after this, each phone has heard all the
    // round's changes.
    void expectEveryPhoneFollowed(int round) {
        for (std::size_t n = 0; n < decks.size(); ++n) {
            SCOPED_TRACE("phone " + std::to_string(n) + ", round " + std::to_string(round));
            const PhoneDeck::Fetch fetch = decks[n].fetch("home");
            EXPECT_EQ(fetch.held, fetch.served)
                << "held:    " << text(fetch.held) << "\nfetched: " << text(fetch.served);
        }
    }

    static std::string heardText(const std::vector<std::string>& heard) {
        std::string joined;
        for (const std::string& what : heard) joined += (joined.empty() ? "" : ", ") + what;
        return joined;
    }

    // Where in what the phone heard its own answer lies, and the first publication after the
    // answers of the round began.
    static long position(const std::vector<std::string>& heard, const std::string& what) {
        const auto found = std::ranges::find(heard, what);
        return found == heard.end() ? -1 : found - heard.begin();
    }

    host_test::BusyLoops load;
    std::unique_ptr<CorvaneHostApp> app;
    std::vector<std::unique_ptr<TestPhone>> phones;
    std::vector<PhoneDeck> decks;
};

TEST_F(DeckChangeOrderEndToEndTest, TwoPhonesRelabellingOneButtonAtOnceEachHearTheDecksOrder) {
    const int rounds = roundsFromEnvironment();
    for (int round = 1; round <= rounds; ++round) {
        for (PhoneDeck& deck : decks) deck.forget();
        const std::string a = "A" + std::to_string(round);
        const std::string b = "B" + std::to_string(round);
        const std::string fromA = relabel(decks[0].phone(), "a" + std::to_string(round), a);
        const std::string fromB = relabel(decks[1].phone(), "b" + std::to_string(round), b);
        ASSERT_TRUE(member(decks[0].phone().response(fromA), "result"));
        ASSERT_TRUE(member(decks[1].phone().response(fromB), "result"));
        expectEveryPhoneFollowed(round);
        // The change the deck took last is the one that stands.
        const bool aFirst = servedLabel() == b;
        ASSERT_TRUE(aFirst || servedLabel() == a) << servedLabel();
        PhoneDeck& first = decks[aFirst ? 0 : 1];
        PhoneDeck& second = decks[aFirst ? 1 : 0];
        const long firstAnswer = position(first.heard(), "answer " + (aFirst ? fromA : fromB));
        const long secondAnswer = position(second.heard(), "answer " + (aFirst ? fromB : fromA));
        EXPECT_TRUE(firstAnswer >= 0 && firstAnswer < position(first.heard(), "diff"))
            << "round " << round << ": the first heard a later change before its answer (" << heardText(first.heard())
            << ")";
        EXPECT_TRUE(position(second.heard(), "diff") >= 0 && position(second.heard(), "diff") < secondAnswer)
            << "round " << round << ": the second heard its answer before the change that came first ("
            << heardText(second.heard()) << ")";
        if (HasFailure()) break;
    }
}

TEST_F(DeckChangeOrderEndToEndTest, AnEditBesideAQuickUpdateEachPhoneHearsTheDecksOrder) {
    const int rounds = roundsFromEnvironment();
    for (int round = 1; round <= rounds; ++round) {
        for (PhoneDeck& deck : decks) deck.forget();
        const std::string edited = "E" + std::to_string(round);
        const std::string quick = "Q" + std::to_string(round);
        const std::string fromEdit = relabel(decks[0].phone(), "e" + std::to_string(round), edited);
        const std::string fromQuick = quickRelabel(decks[1].phone(), quick);
        ASSERT_TRUE(member(decks[0].phone().response(fromEdit), "result"));
        ASSERT_TRUE(member(decks[1].phone().response(fromQuick), "result"));
        expectEveryPhoneFollowed(round);
        const bool editFirst = servedLabel() == quick;
        ASSERT_TRUE(editFirst || servedLabel() == edited) << servedLabel();
        const std::vector<std::string>& editor = decks[0].heard();
        const long editAnswer = position(editor, "answer " + fromEdit);
        const long quickHeard = position(editor, "button");
        EXPECT_TRUE(editFirst ? editAnswer < quickHeard : quickHeard >= 0 && quickHeard < editAnswer)
            << "round " << round << ": the editing phone heard the quick update out of the deck's order ("
            << heardText(editor) << "; the deck holds " << servedLabel() << ")";
        if (HasFailure()) break;
    }
}

TEST_F(DeckChangeOrderEndToEndTest, APhoneFetchingPagesWhileAnotherEditsMeetsNoDiffThatDoesNotApply) {
    PhoneDeck& editor = decks[0];
    PhoneDeck& reader = decks[2];
    const int rounds = roundsFromEnvironment() / 2;
    for (int round = 1; round <= rounds; ++round) {
        // A keyed add, then its removal: a page served with the change before its diff makes
        // the add meet a button the phone holds already.
        const ApplyEditsParams insert{.editId = "i" + std::to_string(round),
                                      .operations = {EditOperation::insert(
                                          EditItem(ButtonConfig{.id = "new" + std::to_string(round), .label = "New"}),
                                          EditDestination{.pageId = "home", .sectionId = std::nullopt, .index = 1})}};
        const ApplyEditsParams remove{
            .editId = "r" + std::to_string(round),
            .operations = {EditOperation::delete_(EditTarget{EditItemKind::button, "new" + std::to_string(round)})}};
        for (const ApplyEditsParams& edit : {insert, remove}) {
            const std::string sent = editor.phone().request("client.apply_edits", codec::encodeJSON(edit).asObject());
            // The reader asks for the page again and again while the edit is made.
            while (!editor.phone().hasResponse(sent)) {
                const PhoneDeck::Fetch fetch = reader.fetch("home");
                EXPECT_EQ(fetch.held, fetch.served)
                    << "held:    " << text(fetch.held) << "\nfetched: " << text(fetch.served);
            }
            ASSERT_TRUE(member(editor.phone().response(sent), "result"));
        }
        expectEveryPhoneFollowed(round);
        if (HasFailure()) break;
    }
    EXPECT_EQ(reader.refusedChanges(), 0);
}

TEST_F(DeckChangeOrderEndToEndTest, PhonesEditingOneAndTwoButtonsBesideAQuickUpdateAndAnOutsideSaveAllFollow) {
    // Phone 0 relabels b and phone 1 the button beside it, phone 2 relabels b quickly and
    // fetches the page again and again, and another program saves the deck, all at once. Edits
    // that meet the save may be refused; the save itself is never lost, and every phone ends
    // with the pages a fresh fetch gives.
    for (PhoneDeck& deck : decks) deck.fetch("other");
    const int rounds = roundsFromEnvironment() / 2;
    int answered = 0;
    int refused = 0;
    for (int round = 1; round <= rounds; ++round) {
        const std::string r = std::to_string(round);
        const std::string fromB = relabel(decks[0].phone(), "b" + r, "B" + r);
        const std::string fromFixed = relabel(decks[1].phone(), "f" + r, "F" + r, "fixed");
        const std::string fromQuick = quickRelabel(decks[2].phone(), "Q" + r);
        saveOtherLabelOutside("S" + r);
        while (!decks[2].phone().hasResponse(fromQuick)) {
            const PhoneDeck::Fetch fetch = decks[2].fetch("home");
            EXPECT_EQ(fetch.held, fetch.served)
                << "held:    " << text(fetch.held) << "\nfetched: " << text(fetch.served);
        }
        for (const auto& [deck, sent] : {std::pair{&decks[0], fromB}, std::pair{&decks[1], fromFixed}}) {
            const JSONValue response = deck->phone().response(sent);
            if (member(response, "result")) {
                ++answered;
            } else {
                ASSERT_TRUE(member(response, "error")) << text(response);
                ++refused;
            }
        }
        ASSERT_TRUE(member(decks[2].phone().response(fromQuick), "result"));
        // The save stands once the host has looked at it; an edit never replaces it unread.
        ASSERT_TRUE(host_test::waitUntil([&] {
            if (servedOtherLabel() == "S" + r && !app->configService().deckFile().isChanging()) return true;
            reportDeckChanged();
            return false;
        })) << "round "
            << round << ": the outside save was lost";
        expectEveryPhoneFollowed(round);
        for (std::size_t n = 0; n < decks.size(); ++n) {
            SCOPED_TRACE("phone " + std::to_string(n) + ", page other, round " + r);
            const PhoneDeck::Fetch fetch = decks[n].fetch("other");
            EXPECT_EQ(fetch.held, fetch.served);
        }
        if (HasFailure()) break;
    }
    std::printf("%d edits answered, %d refused, %d quick updates, %d outside saves\n", answered, refused, rounds,
                rounds);
    EXPECT_EQ(decks[2].refusedChanges(), 0);
}

}  // namespace
}  // namespace corvane
