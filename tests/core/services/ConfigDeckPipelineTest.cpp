// A realistic deck file through the deck road: decode, validate, manifest, diff and encode.

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "core/model/Config.h"
#include "core/model/DiscoveryConfig.h"
#include "core/services/ConfigDiffEngine.h"
#include "core/services/ConfigValidator.h"
#include "core/yaml/Parser.h"

#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {
namespace {

// Binary mode keeps the line ends as they are in the file. A file that can't be opened gives an
// empty text, not an error, so the caller has to check for that.
std::string fixtureText(const std::string& name) {
    std::ifstream file(std::string(CORVANE_FIXTURES_DIR) + "/decks/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// GoogleTest builds a new fixture object for each test and skips the test body when an ASSERT in
// SetUp fails. The tests can therefore change copies of config_ freely and use document_ and
// config_ without checking that they were filled.
class ConfigDeckPipelineTest : public testing::Test {
protected:
    void SetUp() override {
        text_ = fixtureText("realistic.yaml");
        // Stops here when the fixture can't be read, so a wrong path isn't reported as a parsing
        // or decoding problem.
        ASSERT_FALSE(text_.empty());
        auto document = yaml::parse(text_);
        ASSERT_TRUE(document) << document.error().describe();
        document_ = std::move(*document);
        auto config = codec::decodeYAML<Config>(document_->root());
        ASSERT_TRUE(config) << config.error().describe();
        config_ = std::move(*config);
    }

    std::string text_;
    // Kept beside the decoded config because the discovery settings are decoded from the
    // document's root in a step of their own.
    yaml::DocumentPtr document_;
    Config config_;
};

// Texts that must never reach a phone.
const std::vector<std::string_view> secrets = {"apiKey", "$secret{anthropic}", "sk-live-0123456789abcdef"};

// Looks for the member name apiKey as well as the two key values, so a key member that was merely
// blanked out fails too. The whole text goes into the message to show where the match sits.
void expectNoSecrets(const std::string& phoneBound, std::string_view what) {
    for (std::string_view secret : secrets) {
        EXPECT_EQ(phoneBound.find(secret), std::string::npos) << what << " carries " << secret << ":\n" << phoneBound;
    }
}

TEST_F(ConfigDeckPipelineTest, DecodesEverySettingAsWritten) {
    EXPECT_EQ(config_.version, Config::supportedVersion);
    EXPECT_EQ(config_.server.port, 9200);
    EXPECT_EQ(config_.grid, (GridConfig{4, "roundedSquare"}));
    EXPECT_EQ(config_.resolvedInjection().cooldownMs, 300);
    EXPECT_TRUE(config_.dockEnabled());
    EXPECT_EQ(config_.resolvedDock(), DockConfig{});
    EXPECT_TRUE(config_.tabsEnabled() && config_.vscodeEnabled() && config_.spacesEnabled());
    EXPECT_EQ(config_.resolvedSpaces().labelFor(2), "Code");
    EXPECT_EQ(config_.resolvedSectionOrder(),
              (std::vector<SectionType>{SectionType::buttons, SectionType::dock, SectionType::tabs}));
    ASSERT_TRUE(config_.ai && config_.ai->tts);
    // Both ways of giving a key come through as written: the $secret{...} reference is not
    // replaced by a value while decoding.
    EXPECT_EQ(config_.ai->llm.apiKey, "$secret{anthropic}");
    EXPECT_EQ(config_.ai->tts->apiKey, "sk-live-0123456789abcdef");
    // The prompt must keep its inner line break and its final one.
    EXPECT_EQ(config_.ai->llm.systemPrompt, "You are a careful assistant.\nAnswer briefly.\n");
    EXPECT_EQ(config_.titleBar->showPageIndicator(), false);
    ASSERT_EQ(config_.pages.size(), 3u);
    // The label has to arrive as text; some YAML readers take a plain yes for a boolean.
    EXPECT_EQ(config_.pages[0].buttons[3].button()->label, "yes");
    // pages holds all three pages as written, while resolvedPages leaves one out. The manifest
    // test below finds the third page not visible.
    EXPECT_EQ(config_.resolvedPages().size(), 2u);

    auto discovery = DiscoveryConfig::decodeFromDeck(document_->root());
    // Two layers are checked before the providers are read: the outcome of the decoding and the
    // value inside it.
    ASSERT_TRUE(discovery && *discovery);
    EXPECT_EQ((*discovery)->providers.size(), 1u);
}

TEST_F(ConfigDeckPipelineTest, Validates) { EXPECT_TRUE(ConfigValidator::validate(config_)); }

TEST_F(ConfigDeckPipelineTest, ManifestListsEveryPageWithItsShownButtons) {
    ConfigManifest manifest = config_.buildManifest();
    // The manifest keeps all three pages, including the one that is not visible, but its counts
    // leave out hidden buttons.
    ASSERT_EQ(manifest.pages.size(), 3u);
    EXPECT_EQ(manifest.pages[0].buttonCount, 4);  // git-push is hidden
    EXPECT_EQ(manifest.pages[1].buttonCount, 2);  // the drafts group is hidden
    EXPECT_EQ(manifest.pages[2].buttonCount, 1);
    EXPECT_FALSE(manifest.pages[2].isVisible());
    EXPECT_FALSE(manifest.navListsOnlyPages(manifest.nav));  // the menu item opens no page
    // With no earlier manifest to compare with, each of the three pages counts as changed.
    EXPECT_EQ(manifest.buttonCountChanges(std::nullopt).size(), 3u);

    auto decoded = codec::decodeJSON<ConfigManifest>(codec::encodeJSON(manifest));
    ASSERT_TRUE(decoded) << decoded.error().describe();
    EXPECT_EQ(*decoded, manifest);
}

TEST_F(ConfigDeckPipelineTest, DeckFileEncodingRoundTripsWithItsAccessKeys) {
    auto yamlText = codec::encodeYAMLText(config_);
    ASSERT_TRUE(yamlText) << yamlText.error().describe();
    // The deck file is where the keys live, so writing it must keep them. This is the opposite of
    // the rule for the phone-bound forms in the next test.
    EXPECT_NE(yamlText->find("sk-live-0123456789abcdef"), std::string::npos);
    auto document = yaml::parse(*yamlText);
    ASSERT_TRUE(document) << document.error().describe();
    auto again = codec::decodeYAML<Config>((*document)->root());
    ASSERT_TRUE(again) << again.error().describe() << "\n" << *yamlText;
    // The text may differ from the fixture in layout; what has to survive encoding and parsing is
    // the decoded config.
    EXPECT_EQ(*again, config_);

    auto fromJSON = codec::decodeJSON<Config>(codec::encodeJSON(config_));
    ASSERT_TRUE(fromJSON) << fromJSON.error().describe();
    EXPECT_EQ(*fromJSON, config_);
}

// Goes through each form in turn: snapshot, manifest, canonical tree and diffs. Diffs need their
// own checks because a change can carry a whole subtree as its value.
TEST_F(ConfigDeckPipelineTest, NothingPhoneBoundCarriesAnAccessKey) {
    expectNoSecrets(coding_test::jsonText(config_.phoneJSON()), "deck snapshot");
    expectNoSecrets(coding_test::jsonText(codec::encodeJSON(config_.buildManifest())), "manifest");
    auto tree = ConfigDiffEngine::canonicalTree(config_);
    ASSERT_TRUE(tree);
    expectNoSecrets(coding_test::jsonText(*tree), "canonical tree");

    // A diff that carries the whole "ai" block, and one that replaces every page.
    Config withoutAI = config_;
    // Without the block on the old side, the diff has to deliver it as new content, which is where
    // a key could slip in.
    withoutAI.ai.reset();
    auto aiAdded = ConfigDiffEngine::diff(withoutAI, config_);
    ASSERT_TRUE(aiAdded && aiAdded->hasTreeChanges());
    expectNoSecrets(coding_test::jsonText(codec::encodeJSON(*aiAdded)), "diff adding the ai block");

    Config reordered = config_;
    std::swap(reordered.pages[0], reordered.pages[2]);
    reordered.ai->llm.model = "claude-opus";
    auto replaced = ConfigDiffEngine::diff(config_, reordered);
    ASSERT_TRUE(replaced);
    // The page swap and the model name are two separate edits, and each needs at least one change,
    // so a count of two means one change each.
    EXPECT_EQ(replaced->changes->size(), 2u);
    expectNoSecrets(coding_test::jsonText(codec::encodeJSON(*replaced)), "diff replacing the pages");
}

TEST_F(ConfigDeckPipelineTest, AnEditedDeckDiffsToItsEdit) {
    Config edited = config_;
    // The button is addressed by its id alone, although it sits inside a group. The update sets
    // just the label.
    ASSERT_TRUE(edited.applyButtonUpdate("git-status", ButtonUpdate{.label = "Status!"}));
    auto diff = ConfigDiffEngine::diff(config_, edited);
    ASSERT_TRUE(diff);
    ASSERT_EQ(diff->changes->size(), 1u);
    // The path names list elements by id, not by position: page home, entry git, then member
    // git-status inside the group. A position would point elsewhere once an entry is moved.
    EXPECT_EQ(diff->changes->at(0).path, "/pages/home/buttons/git/group/buttons/git-status/label");
    EXPECT_FALSE(diff->hasManifestAffectingChanges());
    // A new label changes no page's button count, so comparing the two manifests gives an empty
    // list.
    EXPECT_TRUE(edited.buildManifest().buttonCountChanges(config_.buildManifest()).empty());
}

}  // namespace
}  // namespace corvane
