#include "host/editor/ConfigMutationService.h"

#include "tests/host/editor/EditorFixture.h"
#include "tests/host/support/LogCapture.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using host_test::LogCapture;

constexpr std::string_view deck =
    "version: 1\n"
    "grid:\n"
    "  columns: 3\n"
    "pages:\n"
    "  - id: home\n"
    "    buttons:\n"
    "      - id: b1\n"
    "        label: One  # keep me\n"
    "        action: toggle\n"
    "        checked: true\n"
    "      - id: hidden\n"
    "        label: Hidden\n"
    "        visible: false\n"
    "      - group:\n"
    "          id: g1\n"
    "          buttons:\n"
    "            - id: member\n"
    "              label: Member\n";

class QuickUpdateTest : public host_test::EditorTest {};

TEST_F(QuickUpdateTest, ValidationFindsHiddenButtonsAndGroupMembersAndWantsAChange) {
    auto& editor = startEditing(std::string(deck));
    const ButtonUpdate change{.checked = false};
    EXPECT_EQ(editor.validateButtonUpdate("b1", change), std::nullopt);
    EXPECT_EQ(editor.validateButtonUpdate("hidden", change), std::nullopt);
    EXPECT_EQ(editor.validateButtonUpdate("member", change), std::nullopt);
    EXPECT_EQ(editor.validateButtonUpdate("g1", change), ConfigMutationRejection::buttonNotFound());
    EXPECT_EQ(editor.validateButtonUpdate("b1", ButtonUpdate{.transactionId = "t"}),
              ConfigMutationRejection::invalidRequest());
    EXPECT_EQ(ConfigMutationService::validateGroupUpdate("anything", GroupUpdate{.collapsed = true}), std::nullopt);
    const auto noChange = ConfigMutationService::validateGroupUpdate("g1", GroupUpdate{});
    ASSERT_TRUE(noChange);
    EXPECT_EQ(noChange->code(), "invalid_request");
    EXPECT_EQ(noChange->message(), "No updates provided");
}

TEST_F(QuickUpdateTest, AButtonUpdateWritesItsFieldsAndInstallsTheButton) {
    auto& editor = startEditing(std::string(deck));
    const auto updated =
        host_test::run(editor.updateButton("hidden", ButtonUpdate{.label = "Shown", .icon = "star", .visible = true}));
    ASSERT_TRUE(updated) << updated.error().errorDescription();
    EXPECT_EQ(updated->label, "Shown");
    const std::string file = deckFile();
    for (const char* line : {"        label: Shown\n", "        visible: true\n", "        icon: star\n"}) {
        EXPECT_NE(file.find(line), std::string::npos) << line << file;
    }
    EXPECT_EQ(file.find("Hidden"), std::string::npos) << file;
    EXPECT_NE(file.find("label: One  # keep me"), std::string::npos);
    EXPECT_EQ(state.configured()->pages[0].allButtonsIncludingHidden()[1].label, "Shown");
    EXPECT_TRUE(publisher.publications.empty());
}

TEST_F(QuickUpdateTest, AnUnchangedValueWritesNothingButIsStillInstalled) {
    auto& editor = startEditing(std::string(deck));
    LogCapture logs;
    const auto updated = host_test::run(editor.updateButton("b1", ButtonUpdate{.checked = true}));
    ASSERT_TRUE(updated) << updated.error().errorDescription();
    EXPECT_EQ(updated->checked, true);
    EXPECT_EQ(deckFile(), deck);
    EXPECT_FALSE(logs.contains("checked write"));
}

TEST_F(QuickUpdateTest, UnknownButtonsAndGroupsAreParseErrors) {
    auto& editor = startEditing(std::string(deck));
    const auto button = host_test::run(editor.updateButton("nope", ButtonUpdate{.checked = true}));
    ASSERT_FALSE(button);
    EXPECT_EQ(button.error(), ConfigError::parseError("Button 'nope' not found"));
    for (const char* id : {"nope", "member"}) {
        const auto group = host_test::run(editor.updateGroup(id, GroupUpdate{.collapsed = true}));
        ASSERT_FALSE(group);
        EXPECT_EQ(group.error(), ConfigError::parseError(std::string("Group '") + id + "' not found"));
    }
    EXPECT_EQ(deckFile(), deck);
}

TEST_F(QuickUpdateTest, AGroupUpdateWritesReloadsAndKeepsTheLiveLists) {
    auto& editor = startEditing(std::string(deck));
    Config withLive = *state.configured();
    withLive.dockApps = std::vector<DockApp>{DockApp{.id = "a", .label = "A", .bundleId = "a"}};
    state.installConfigured(withLive);

    ASSERT_TRUE(host_test::run(editor.updateGroup("g1", GroupUpdate{.collapsed = true})));

    EXPECT_NE(deckFile().find("          id: g1\n          collapsed: true\n"), std::string::npos) << deckFile();
    const ButtonGroup* group = state.configured()->pages[0].buttons[2].group();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->collapsed, true);
    EXPECT_EQ(state.configured()->dockApps, withLive.dockApps);

    // Without a collapsed value nothing is written, but the deck is loaded again.
    const std::string outside = deckFile() + "      - id: added\n        label: Added\n";
    writeDeck(outside);
    ASSERT_TRUE(host_test::run(editor.updateGroup("g1", GroupUpdate{})));
    EXPECT_EQ(deckFile(), outside);
    EXPECT_EQ(state.configured()->pages[0].buttons.size(), 4u);
}

TEST_F(QuickUpdateTest, ARefusedWriteIsAParseErrorWithTheRefusal) {
    auto& editor = startEditing(std::string(deck));
    writeDeck("version: 1\npages: [\n");
    const auto updated = host_test::run(editor.updateButton("b1", ButtonUpdate{.checked = false}));
    ASSERT_FALSE(updated);
    EXPECT_NE(updated.error().errorDescription().find(" Reason: "), std::string::npos)
        << updated.error().errorDescription();
}

}  // namespace
}  // namespace corvane
