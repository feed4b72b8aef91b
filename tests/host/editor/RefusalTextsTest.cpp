// What a phone reads when the deck editor refuses its change: every refusal of a quick update
// and of an edit batch, with its code and its sentence.

#include "host/editor/ConfigMutationService.h"
#include "host/editor/SaveRefusals.h"

#include "core/codec/EnumCoding.h"
#include "tests/host/editor/EditorFixture.h"

#include <gtest/gtest.h>
#include <QtCore/QDir>
#include <QtCore/QFile>

#include <cerrno>

#include <functional>
#include <string>
#include <vector>

namespace corvane {
namespace refusal_texts {

using host_test::applied;
using host_test::editParams;
using host_test::updateButtonOperation;

constexpr std::string_view refusalDeck =
    "version: 1\n"
    "grid:\n"
    "  columns: 3\n"
    "nav:\n"
    "  items:\n"
    "    - {id: n1, label: Away, behavior: page, page: second}\n"
    "pages:\n"
    "  - id: home\n"
    "    label: Home\n"
    "    buttons:\n"
    "      - id: b1\n"
    "        label: One\n"
    "        action: toggle\n"
    "        checked: true\n"
    "      - id: chain1\n"
    "        label: Morning\n"
    "        action: chain\n"
    "        steps:\n"
    "          - buttonId: b1\n"
    "      - group:\n"
    "          id: g1\n"
    "          label: Tools\n"
    "          buttons:\n"
    "            - id: member\n"
    "              label: Member\n"
    "      - group:\n"
    "          id: branches\n"
    "          provider: git\n"
    "          buttons:\n"
    "            - id: main\n"
    "              label: main\n"
    "  - id: second\n"
    "    label: Second\n"
    "    buttons:\n"
    "      - id: s1\n"
    "        label: S\n";

// A code and a sentence, as the phone receives them.
struct Refusal {
    std::string code;
    std::string message;
    bool operator==(const Refusal&) const = default;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.code << ": " << refusal.message; }

const std::string nothingChanged = " Nothing was changed. ";
const std::string updateBoth = "Update Corvane on your iPhone and your computer, then try again.";

class RefusalTextsTest : public host_test::EditorTest {
protected:
    Refusal quickUpdate(const std::string& id, ButtonUpdate update) {
        if (auto rejection = mutations->validateButtonUpdate(id, update)) {
            return {std::string(rejection->code()), std::string(rejection->message())};
        }
        return refusalOf(host_test::run(mutations->updateButton(id, std::move(update))));
    }

    Refusal groupUpdate(const std::string& id, GroupUpdate update) {
        if (auto rejection = ConfigMutationService::validateGroupUpdate(id, update)) {
            return {std::string(rejection->code()), std::string(rejection->message())};
        }
        return refusalOf(host_test::run(mutations->updateGroup(id, update)));
    }

    template <class T>
    static Refusal refusalOf(const std::expected<T, ConfigError>& outcome) {
        if (outcome) return {"accepted", ""};
        const ResultDetail detail = outcome.error().resultDetail();
        return {detail.code, detail.message};
    }

    Refusal edit(std::vector<EditOperation> operations) {
        const auto result = applied(*mutations, editParams("e" + std::to_string(++edits_), std::move(operations)), {});
        if (result) return {"accepted", ""};
        return {std::string(codec::rawText(result.error().code)), result.error().message};
    }

    int edits_ = 0;
};

TEST_F(RefusalTextsTest, QuickUpdatesKeepTheirOwnCodesAndSentences) {
    startEditing(std::string(refusalDeck));
    const std::string parseError = "config_parse_error";
    const struct {
        const char* name;
        std::function<Refusal()> refusal;
        Refusal expected;
    } cases[] = {
        {"unknown button",
         [&] { return quickUpdate("nope", {.checked = false}); },
         {"button_not_found", "Button not found"}},
        {"no change",
         [&] { return quickUpdate("b1", {.transactionId = "t1"}); },
         {"invalid_request", "No updates provided"}},
        {"group without a change", [&] { return groupUpdate("g1", {}); }, {"invalid_request", "No updates provided"}},
        {"a count on a toggle",
         [&] { return quickUpdate("b1", {.count = 3}); },
         {"unknown_field", "This button has no setting called \u201Ccount\u201D." + nothingChanged + updateBoth}},
        {"a cycle position on a toggle",
         [&] { return quickUpdate("b1", {.cycleIndex = 1}); },
         {"unknown_field", "This button has no setting called \u201CcycleIndex\u201D." + nothingChanged + updateBoth}},
        {"a discovered group's member",
         [&] { return quickUpdate("main", {.label = "Renamed"}); },
         {"injected_read_only",
          "This section comes from an integration and is read-only. Nothing was changed. Add "
          "and change items in your own sections instead."}},
        {"unknown group",
         [&] { return groupUpdate("nope", {.collapsed = true}); },
         {parseError, "Invalid YAML config: Group 'nope' not found. Check syntax at ~/.corvane/buttons.yaml."}},
        {"a button the checks did not see",
         [&] { return refusalOf(host_test::run(mutations->updateButton("gone", {.checked = true}))); },
         {parseError, "Invalid YAML config: Button 'gone' not found. Check syntax at ~/.corvane/buttons.yaml."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.refusal(), c.expected);
    }
    EXPECT_EQ(deckFile(), refusalDeck);

    // The file: no longer a deck, then gone.
    writeDeck("version: 1\npages: [\n");
    const Refusal broken = quickUpdate("b1", {.checked = false});
    EXPECT_EQ(broken.code, "check_failed");
    EXPECT_TRUE(broken.message.starts_with(EditRejection::checkFailed(std::nullopt).message + " Reason: "))
        << broken.message;
    ASSERT_TRUE(QFile::remove(home.filePath(".corvane/buttons.yaml")));
    EXPECT_EQ(quickUpdate("b1", {.checked = false}),
              (Refusal{"save_failed", SaveRefusals::fileFailed({FileError::Operation::read, {}, ENOENT}).message}));
}

TEST_F(RefusalTextsTest, EditsKeepTheirOwnCodesAndSentences) {
    startEditing(std::string(refusalDeck));
    const auto button = [](std::string id) { return EditTarget{EditItemKind::button, std::move(id)}; };
    const auto page = [](std::string id) { return EditTarget{EditItemKind::page, std::move(id)}; };
    const auto hide = [](EditTarget target) {
        return EditOperation::update(std::move(target), {{"visible", EditFieldValue::boolean(false)}});
    };
    const EditDestination homeFront{.pageId = "home", .sectionId = std::nullopt, .index = 0};
    const struct {
        const char* name;
        std::vector<EditOperation> operations;
        Refusal expected;
    } cases[] = {
        {"missing button",
         {updateButtonOperation("nope", "label", EditFieldValue::text("X"))},
         {"target_missing",
          "That button is no longer in the deck." + nothingChanged + "Refresh the page and try again."}},
        {"unknown setting",
         {updateButtonOperation("b1", "count", EditFieldValue::integer(2))},
         {"unknown_field", "This button has no setting called \u201Ccount\u201D." + nothingChanged + updateBoth}},
        {"read-only setting",
         {updateButtonOperation("b1", "id", EditFieldValue::text("b9"))},
         {"read_only_field", "\u201CID\u201D can't be changed in the editor." + nothingChanged +
                                 "Change it in buttons.yaml on your computer instead."}},
        {"a discovered section",
         {updateButtonOperation("main", "label", EditFieldValue::text("X"))},
         {"injected_read_only",
          "This section comes from an integration and is read-only. Nothing was changed. Add "
          "and change items in your own sections instead."}},
        {"a section inside a section",
         {EditOperation::move(EditTarget{EditItemKind::section, "g1"},
                              EditDestination{.pageId = "home", .sectionId = "g1", .index = 0})},
         {"invalid_destination", "The item can't go there. Nothing was changed. Pick a different spot and try again."}},
        {"a taken id",
         {EditOperation::insert(EditItem(ButtonConfig{.id = "s1", .label = "Again"}), homeFront)},
         {"id_collision",
          "A new item clashed with one already in the deck. Nothing was changed. Try adding the item "
          "again."}},
        {"the navigation bar's page deleted",
         {EditOperation::delete_(page("second"))},
         {"delete_nav_page", "Can't delete Second. The navigation bar opens it."}},
        {"a chain's step deleted",
         {EditOperation::delete_(button("b1"))},
         {"delete_chain_step",
          "Can't delete One. The chain Morning runs it. Remove it from that chain's Steps in the "
          "inspector first."}},
        {"the navigation bar's page hidden",
         {hide(page("second"))},
         {"hide_nav_page", "Can't hide Second. The navigation bar opens it."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(edit(c.operations), c.expected);
    }
    EXPECT_EQ(deckFile(), refusalDeck);

    // Without a navigation bar, which names its page first.
    std::string withoutNav(refusalDeck);
    withoutNav.erase(withoutNav.find("nav:\n"), withoutNav.find("pages:\n") - withoutNav.find("nav:\n"));
    writeDeck(withoutNav);
    EXPECT_EQ(edit({EditOperation::delete_(page("home")), EditOperation::delete_(page("second"))}),
              (Refusal{"delete_last_page", "Can't delete the last page. A deck needs at least one."}));
    EXPECT_EQ(edit({hide(page("home")), hide(page("second"))}),
              (Refusal{"hide_last_visible_page",
                       "Can't hide the last visible page. A deck needs at least one. "
                       "Nothing was changed. Show another page first."}));

    writeDeck("version: 1\npages: [\n");
    const Refusal broken = edit({updateButtonOperation("b1", "label", EditFieldValue::text("X"))});
    EXPECT_EQ(broken.code, "check_failed") << broken.message;
    ASSERT_TRUE(QFile::remove(home.filePath(".corvane/buttons.yaml")));
    EXPECT_EQ(edit({updateButtonOperation("b1", "label", EditFieldValue::text("X"))}),
              (Refusal{"save_failed", SaveRefusals::fileFailed({FileError::Operation::read, {}, ENOENT}).message}));
}

TEST(SaveRefusalsTest, ASaveThatFailsSaysWhy) {
    const std::string base = EditRejection::saveFailed().message + " Reason: ";
    const struct {
        int code;
        std::string reason;
    } cases[] = {
        {EACCES, "buttons.yaml or its folder can't be written on this computer (permission denied)"},
        {EPERM, "buttons.yaml or its folder can't be written on this computer (permission denied)"},
        {EROFS, "buttons.yaml is on a disk that can't be written (it is read-only)"},
        {ELOOP, "The symbolic links that lead to buttons.yaml go round in a loop"},
        {ENOENT, "buttons.yaml or the folder that holds it is missing on this computer"},
        {ENOSPC, "The disk that holds buttons.yaml is full"},
        {EDQUOT, "The disk that holds buttons.yaml is full"},
        {EIO, "buttons.yaml couldn't be written on this computer (Input/output error)"},
    };
    for (const auto& c : cases) {
        const EditRejection refusal = SaveRefusals::fileFailed({FileError::Operation::replace, "/x", c.code});
        EXPECT_EQ(refusal.code, EditRejection::Code::saveFailed);
        EXPECT_TRUE(refusal.message.starts_with(base + c.reason)) << refusal.message;
    }
    // A backup that could not be kept blames the backups folder, never the deck.
    const EditRejection backup = SaveRefusals::backupFailed({FileError::Operation::write, "/backups", ELOOP});
    EXPECT_EQ(backup.code, EditRejection::Code::saveFailed);
    EXPECT_EQ(backup.message.find("buttons.yaml"), std::string::npos);
    EXPECT_NE(backup.message.find("the backups folder is a symbolic link"), std::string::npos) << backup.message;
}

TEST_F(RefusalTextsTest, RefusalsNameTheDeckInUse) {
    home.writeFile("decks/mine.yaml", QByteArray(refusalDeck.data(), static_cast<qsizetype>(refusalDeck.size())));
    service = std::make_unique<ConfigService>(state, collaborators(), home.filePath("decks/mine.yaml"));
    service->setMutationServiceFactory([this](DeckFile& file, HostConfigState& shared, ConfigReloading& reloader) {
        return std::make_unique<ConfigMutationService>(file, shared, reloader, service->configLoadValidator(), clock);
    });
    startService();
    state.installEffective(*state.configured());
    mutations = static_cast<ConfigMutationService*>(service->mutationService());
    mutations->configure({publisher, snapshots, expanders()});

    const Refusal readOnly = edit({updateButtonOperation("b1", "id", EditFieldValue::text("b9"))});
    EXPECT_EQ(readOnly.message, "\u201CID\u201D can't be changed in the editor." + nothingChanged +
                                    "Change it in mine.yaml on your computer instead.");
    // The deck's folder is gone: the reason says so, naming the deck.
    ASSERT_TRUE(QDir(home.filePath("decks")).removeRecursively());
    const Refusal missing = edit({updateButtonOperation("b1", "label", EditFieldValue::text("X"))});
    EXPECT_EQ(missing.code, "save_failed");
    EXPECT_NE(missing.message.find("Reason: mine.yaml or the folder that holds it is missing"), std::string::npos)
        << missing.message;
    EXPECT_EQ(missing.message.find("buttons.yaml"), std::string::npos) << missing.message;
}

}  // namespace refusal_texts
}  // namespace corvane
