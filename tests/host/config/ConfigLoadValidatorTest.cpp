/*
 * Feeds YAML text and hand-built configs to a ConfigLoadValidator and compares the exact error
 * messages, decoded values and log lines. Text first goes through decodeDocument or decode, and
 * the resulting Config then goes through validate, so the fixture has one helper for failures of
 * each stage. Log lines are read under the "ConfigService" category from a LogCapture, which is
 * created or cleared just before the call under test so that whole lists can be compared. The
 * secret store is a fake that counts how often its names are listed, which shows when the
 * validator asks it again and when it relies on names it already has.
 */
#include "host/config/ConfigLoadMessages.h"
#include "host/config/ConfigLoadValidator.h"
#include "host/external/SecretResolver.h"
#include "tests/host/support/LogCapture.h"

#include "core/model/ConfigLimits.h"
#include "core/yaml/Parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace corvane {
namespace {

using host_test::LogCapture;

constexpr std::string_view header = "version: 1\ngrid:\n  columns: 3\n";

// A deck of the given pages text under the common header.
std::string deck(std::string_view pages) { return std::string(header) + "pages:\n" + std::string(pages); }

// Passes validation as it stands. Tests decode it and then add buttons in C++ to pages[0], which
// spares them the YAML for fields that are not under test.
const std::string onePage = deck("  - id: p1\n    buttons:\n      - id: b1\n        label: One\n");

// An in-memory store whose fields are public, so that a test can change the stored names after the
// validator has been built on it.
class StoredSecrets final : public SecretResolver {
public:
    explicit StoredSecrets(std::vector<std::string> names) : names(std::move(names)) {}
    std::vector<std::string> listStoredSecretNames() const override {
        // Counted inside a const method, which is why listings is mutable. The tests use the
        // number to tell a fresh listing from a reused one.
        ++listings;
        return names;
    }
    std::uint64_t storeChanges() const override { return changes; }

    std::vector<std::string> names;
    // Does not follow names by itself: a test that alters names must also raise this to make the
    // alteration visible as a change of the store.
    std::uint64_t changes = 0;
    mutable int listings = 0;
};

class ConfigLoadValidatorTest : public ::testing::Test {
protected:
    // Returns the text of the failure, or "(decoded)" when the text decodes after all. That marker
    // matches no expected message, so such a case fails with a readable difference instead of
    // touching an error that is not there.
    std::string parseFailure(std::string_view text) const {
        const auto decoded = validator.decodeDocument(text);
        if (decoded) return "(decoded)";
        EXPECT_EQ(decoded.error().errorCode(), "config_parse_error");
        const auto* parse = decoded.error().as<ConfigError::ParseError>();
        // as() gives null for another kind of error. The description then stands in, and the
        // comparison shows what came instead.
        return parse ? parse->text : decoded.error().errorDescription();
    }

    // For texts that decode and are then refused by a rule. The checks are EXPECT because gtest's
    // ASSERT macros return without a value and so cannot be used in a function that returns one.
    ConfigError validationFailure(std::string_view text) const {
        const auto decoded = validator.decode(text);
        EXPECT_TRUE(decoded) << decoded.error().errorDescription();
        const auto valid = validator.validate(*decoded);
        EXPECT_FALSE(valid);
        // The "(valid)" error equals none of the expected ones, so a config that passes by mistake
        // also fails the caller's comparison.
        return valid ? ConfigError::parseError("(valid)") : valid.error();
    }

    // Must stay above validator: members are initialised in the order of declaration, and the
    // validator is constructed on this object. gtest builds a new fixture for each test, so
    // listings starts at 0 every time.
    StoredSecrets secrets{{"stored"}};
    ConfigLoadValidator validator{secrets};
};

TEST_F(ConfigLoadValidatorTest, YAMLLayerFailuresAreOneSentenceWithTheirPosition) {
    // Lines and columns count from 1, the reading error's offset from 0. In the alias case "label:
    // " takes 7 characters, so the '*' is at column 8. In the last case "version: 1" and its line
    // break take 11 bytes and the 9 characters up to the letter a follow, so the control character
    // is at offset 20. The duplicate key message has no position.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"version: 1\nname: \"open\n", "YAML syntax error at line 3, column 1: found unexpected end of stream"},
        {"version: 1\n  grid: 2\n",
         "YAML syntax error at line 2, column 7: mapping values are not allowed in this context"},
        {"- a\nb: c\n", "YAML structure error at line 2, column 1: did not find expected '-' indicator"},
        {"version: 1\n---\nversion: 2\n", "YAML composition error at line 2, column 1: but found another document"},
        {"pages:\n  - id: a\n    id: b\n", "Duplicate keys in YAML: 'id'"},
        {"label: *missing\n", "YAML composition error at line 1, column 8: found undefined alias 'missing'"},
        {"version: 1\nlabel: \"a\x01\"\n", "YAML reading error at offset 20: control characters are not allowed"},
    };
    for (const auto& c : cases) {
        // Created anew for each case, because the comparison below expects a single line and would
        // otherwise also see those of earlier cases.
        LogCapture log;
        EXPECT_EQ(parseFailure(c.text), c.message) << c.text;
        // The log repeats the sentence the caller gets, with a prefix, and holds nothing else.
        EXPECT_EQ(log.messages("ConfigService"),
                  std::vector<QString>{"YAML parsing error: " + QString::fromStdString(c.message)});
    }
}

TEST_F(ConfigLoadValidatorTest, DecodingFailuresNameThePathAndLine) {
    const std::string misindentedGroup = deck(
        "  - id: p1\n    buttons:\n      - id: b1\n      - id: b2\n      - group:\n        id: g\n        buttons: "
        "[]\n");
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {misindentedGroup,
         "Invalid type for pages \u2192 #1 \u2192 buttons \u2192 #3 \u2192 group: expected a YAML mapping (key: value "
         "block). Check that label/buttons are indented under 'group:' (2 extra spaces) (line 9)"},
        {deck("  - id: p1\n    buttons: none\n"),
         "Invalid type for pages \u2192 #1 \u2192 buttons: expected a YAML list (line 6)"},
        {deck("  - id: p1\n    buttons:\n      - id: b1\n        visible: maybe\n"),
         "Invalid type for pages \u2192 #1 \u2192 buttons \u2192 #1 \u2192 visible: expected Bool (line 8)"},
        {deck("  - id:\n    buttons: []\n"), "Missing value for pages \u2192 #1 \u2192 id: expected String (line 5)"},
        {deck("  - label: P\n    buttons: []\n"), "Missing required field 'id' at pages \u2192 #1 (line 5)"},
        {"grid:\n  columns: 3\npages: []\n", "Missing required field 'version' at root level (line 1)"},
        {"version: 99999999999999999999\ngrid:\n  columns: 3\npages: []\n",
         "Invalid data at version: Number 99999999999999999999 does not fit in a 64-bit integer. (line 1)"},
        {"", "Invalid type for root: expected a YAML mapping (key: value block)"},
        {"# only a comment\n", "Invalid type for root: expected a YAML mapping (key: value block)"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(parseFailure(c.text), c.message) << c.text;
        // Unlike failures of the YAML layer, decoding failures are only returned and leave no line
        // in the log.
        EXPECT_TRUE(log.messages("ConfigService").empty()) << c.text;
    }
}

TEST_F(ConfigLoadValidatorTest, LocationsOfPathsThatLeaveTheDocument) {
    const auto document = yaml::parse("pages:\n  - id: a\n  - id: b\n");
    ASSERT_TRUE(document);
    using codec::CodingKey;
    const auto pastTheEnd = codec::DecodingError::dataCorrupted(
        {CodingKey::key("pages"), CodingKey::at(5), CodingKey::key("label")}, "Bad");
    EXPECT_EQ(ConfigLoadMessages::decodingError(pastTheEnd, **document),
              "Invalid data at pages \u2192 #6 \u2192 label: Bad (near line 3)");
    // The root has no "nav" key, so not even the first step of the path can be followed and the
    // message gives no line.
    const auto unknownKey =
        codec::DecodingError::dataCorrupted({CodingKey::key("nav"), CodingKey::key("items")}, "Bad");
    EXPECT_EQ(ConfigLoadMessages::decodingError(unknownKey, **document), "Invalid data at nav \u2192 items: Bad");
    const auto rootFault = codec::DecodingError::dataCorrupted({}, "Bad");
    EXPECT_EQ(ConfigLoadMessages::decodingError(rootFault, **document), "Invalid data: Bad (line 1)");
}

TEST_F(ConfigLoadValidatorTest, MergeKeysSupplyTheKeysAButtonDoesNotSet) {
    // The button takes icon from the anchored mapping through "<<", while its own label wins over
    // the "Base" it would otherwise inherit.
    const auto decoded = validator.decode(std::string(header) +
                                          "defaults: &base\n  icon: star\n  label: Base\n"
                                          "pages:\n  - id: p1\n    buttons:\n      - id: b1\n        <<: *base\n"
                                          "        label: Own\n");
    ASSERT_TRUE(decoded) << decoded.error().errorDescription();
    const ButtonConfig& button = *decoded->pages[0].buttons[0].button();
    EXPECT_EQ(button.icon, "star");
    EXPECT_EQ(button.label, "Own");
}

TEST_F(ConfigLoadValidatorTest, SectionOrderFollowsTheTopLevelKeys) {
    // "pages" counts as the buttons section, as "buttons" does. A section keeps the place of its
    // first key: in the last case "buttons" comes first, so "pages" adds nothing. The
    // "sectionOrder" key in the text has no say either, since its "spaces" does not appear in the
    // result.
    const struct {
        std::string keys;
        std::vector<SectionType> order;
        QString logged;
    } cases[] = {
        {"tabs: {}\nPAGES\ndock: {}\n",
         {SectionType::tabs, SectionType::dock, SectionType::buttons},
         "tabs, dock, buttons"},
        {"PAGES\n", {SectionType::buttons}, "buttons"},
        {"buttons: []\nPAGES\nsectionOrder: [spaces]\ndock: {}\n",
         {SectionType::buttons, SectionType::dock},
         "buttons, dock"},
    };
    for (const auto& c : cases) {
        std::string text = std::string(header) + c.keys;
        // PAGES marks where the pages block goes, so that each case can place it among the other
        // keys. The 5 is the length of that marker.
        text.replace(text.find("PAGES"), 5, "pages:\n  - id: p1\n    buttons: []");
        LogCapture log;
        const auto decoded = validator.decodeDocument(text);
        ASSERT_TRUE(decoded) << decoded.error().errorDescription();
        EXPECT_EQ(decoded->config.sectionOrder, c.order) << c.keys;
        EXPECT_TRUE(decoded->root().isMapping());
        // The exact list also shows that "version" and "grid" from the header are not reported as
        // sections.
        EXPECT_EQ(log.messages("ConfigService"), std::vector<QString>{"Section order from YAML: " + c.logged});
    }
}

TEST_F(ConfigLoadValidatorTest, RulesApplyInOrderAndTheFirstFailureWins) {
    // Two more pages than the error message lists: it names ten ids and then gives the total, as
    // tenIds spells out.
    std::string twelvePages;
    for (int i = 1; i <= 12; ++i) twelvePages += "  - id: p" + std::to_string(i) + "\n    buttons: []\n";
    // Ends inside the nav item, so a case continues it with lines indented by 6 spaces before it
    // opens "pages:".
    const std::string navHeader = std::string(header) + "nav:\n  items:\n    - id: n1\n      label: N\n";
    const std::string tenIds = "'p1', 'p2', 'p3', 'p4', 'p5', 'p6', 'p7', 'p8', 'p9', 'p10', \u2026 (12 pages total)";
    // The first case breaks two rules at once, a version of 2 and an empty page list, and the
    // version must be the one reported. Button ids have to be unique across pages and not just
    // within one, as the "repeated button" case shows with "x" on both "a" and "b".
    const struct {
        const char* name;
        std::string text;
        ConfigError error;
    } cases[] = {
        {"version before pages", "version: 2\ngrid:\n  columns: 3\npages: []\n", ConfigError::unsupportedVersion(2)},
        {"no page", std::string(header) + "pages: []\n",
         ConfigError::parseError("Config must have at least one page in 'pages:' array")},
        {"unlabeled page without id", deck("  - id: ''\n    buttons: []\n"),
         ConfigError::parseError("Page '(unlabeled)' is missing a required 'id' field")},
        {"labelled page without id", deck("  - id: ''\n    label: Work\n    buttons: []\n"),
         ConfigError::parseError("Page 'Work' is missing a required 'id' field")},
        {"repeated page", deck("  - id: a\n    buttons: []\n  - id: a\n    buttons: []\n"),
         ConfigError::parseError("Duplicate page id 'a'. Each page must have a unique id.")},
        {"group without id", deck("  - id: a\n    buttons:\n      - group:\n          id: ''\n          buttons: []\n"),
         ConfigError::parseError("Group in page 'a' is missing a required 'id' field")},
        {"repeated group",
         deck("  - id: a\n    buttons:\n      - group:\n          id: g\n          buttons: []\n      - group:\n"
              "          id: g\n          buttons: []\n"),
         ConfigError::parseError("Duplicate group id 'g'. Each group must have a unique id.")},
        {"button without id", deck("  - id: a\n    buttons:\n      - id: ''\n"),
         ConfigError::parseError("Button in page 'a' is missing a required 'id' field")},
        {"repeated button", deck("  - id: a\n    buttons:\n      - id: x\n  - id: b\n    buttons:\n      - id: x\n"),
         ConfigError::duplicateButtonIds({"x"})},
        {"nav page missing", navHeader + "      behavior: page\npages:\n" + twelvePages,
         ConfigError::parseError("Nav item 'n1' uses 'behavior: page' but is missing a 'page:' value. Set 'page:' to "
                                 "one of: " +
                                 tenIds + ".")},
        {"nav page unknown", navHeader + "      behavior: page\n      page: zz\npages:\n  - id: p1\n    buttons: []\n",
         ConfigError::parseError("Nav item 'n1' references page 'zz', which does not exist in 'pages:'. Use one of: "
                                 "'p1'.")},
        {"every page hidden", deck("  - id: a\n    visible: false\n    buttons: []\n"), ConfigError::noButtons()},
        {"port too low", std::string(header) + "server:\n  port: 1023\npages:\n  - id: a\n    buttons: []\n",
         ConfigError::invalidPort(1023)},
        {"port too high", std::string(header) + "server:\n  port: 65536\npages:\n  - id: a\n    buttons: []\n",
         ConfigError::invalidPort(65536)},
    };
    for (const auto& c : cases) {
        // Adds the case's name to a failure, since the texts themselves are long and much alike.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validationFailure(c.text), c.error);
    }
    // The other side of the two port cases above: 1023 and 65536 are refused, 1024 and 65535 pass,
    // so both ends of the range are included.
    for (const char* port : {"1024", "65535"}) {
        const auto decoded = validator.decode(std::string(header) + "server:\n  port: " + port +
                                              "\npages:\n  - id: a\n    buttons: []\n");
        ASSERT_TRUE(decoded);
        EXPECT_TRUE(validator.validate(*decoded)) << port;
    }
}

TEST_F(ConfigLoadValidatorTest, ToleratedProblemsAreLoggedInOrderWithoutFailing) {
    // Holds one button, b1, that causes no log line. All the lines expected below come from what
    // is added here.
    Config config = *validator.decode(onePage);
    std::string longPrompt;
    for (std::size_t i = 0; i < ConfigLimits::maxPromptLength; ++i) longPrompt += "\u00e9";  // 2 bytes, 1 character
    // Exactly at the limit and so without a log line. The prompt takes 200000 bytes for 100000
    // characters, which shows that the limit counts characters.
    ButtonConfig exact{.id = "exact"};
    exact.prompt = longPrompt;
    ButtonConfig tooLong{.id = "long"};
    // One character more than the limit, hence the 100001 in the expected line.
    tooLong.prompt = longPrompt + "x";
    ButtonConfig rest{.id = "rest"};
    rest.action = "restApi";
    // Holds one stored and one missing secret. Only "zeta" may be reported.
    rest.httpURL = "https://api.example/$secret{zeta}?k=$secret{stored}";
    // Header values are searched for secrets but header names are not: "alpha" gets a line and
    // "name-is-ignored" gets none.
    rest.httpHeaders = std::map<std::string, std::string>{{"$secret{name-is-ignored}", "Bearer $secret{alpha}"}};
    // Names "zeta" a second time within the same button, which must still count as one button in
    // "and 2 other buttons".
    rest.httpBody = "{\"k\":\"$secret{zeta}\"}";
    // Two more buttons use the missing "zeta": still one line for it.
    ButtonConfig sameSecret{.id = "same-secret"};
    sameSecret.action = "restApi";
    sameSecret.httpBody = "$secret{zeta}";
    ButtonConfig sameSecretAgain = sameSecret;
    sameSecretAgain.id = "same-secret-again";
    // A REST button without any secret reference, for which no line is expected.
    ButtonConfig plainRest{.id = "plain-rest"};
    plainRest.action = "restApi";
    plainRest.httpURL = "https://api.example/";
    ButtonConfig toggleWithPrompt{.id = "toggle-prompt"};
    toggleWithPrompt.action = "toggle";
    // An empty prompt still counts as having one, because the field is set. The metadata below
    // keeps this button from also getting the line about missing metadata.
    toggleWithPrompt.prompt = "";
    toggleWithPrompt.metadata = std::map<std::string, std::string>{{"k", "v"}};
    ButtonConfig bareToggle{.id = "bare-toggle"};
    bareToggle.action = "toggle";
    // Has the same overlong prompt as "long" but is hidden, and hidden buttons get no line.
    ButtonConfig hiddenLong{.id = "hidden-long"};
    hiddenLong.prompt = tooLong.prompt;
    hiddenLong.visible = false;
    for (ButtonConfig* button : {&exact, &tooLong, &rest, &sameSecret, &sameSecretAgain, &plainRest, &toggleWithPrompt,
                                 &bareToggle, &hiddenLong}) {
        config.pages[0].buttons.push_back(*button);
    }
    // 150 tabs are exactly the maximum and stay silent, while 51 dock apps and 51 windows are one
    // above theirs.
    config.browserTabs = std::vector<BrowserTab>(150);
    config.dockApps = std::vector<DockApp>(51);
    config.vscodeWindows = std::vector<VSCodeWindow>(51);

    LogCapture log;
    ASSERT_TRUE(validator.validate(config));
    // The order is part of the check: the list sizes first, then the buttons. For "rest" the
    // secret "alpha" comes before "zeta", although the URL names "zeta".
    EXPECT_EQ(log.messages("ConfigService"),
              (std::vector<QString>{
                  "UNEXPECTED: Config has 51 dock apps (max: 50). This indicates a bug in DockService.",
                  "UNEXPECTED: Config has 51 VS Code windows (max: 50). This indicates a bug in VSCodeService.",
                  "Button 'long' has prompt of 100001 chars (max: 100000). iOS clients will reject this config. "
                  "Shorten the prompt in buttons.yaml.",
                  "Button 'rest' references $secret{alpha} but it is not in the keyring. Add it via the tray menu → "
                  "Manage Secrets.",
                  "Button 'rest' and 2 other buttons reference $secret{zeta} but it is not in the keyring. Add it via "
                  "the tray menu → Manage Secrets.",
                  "Button 'toggle-prompt' has action:toggle but also has prompt. Prompt ignored.",
                  "Toggle button 'bare-toggle' has no metadata (optional)",
              }));
    // One listing serves the whole validation, however many buttons refer to secrets.
    EXPECT_EQ(secrets.listings, 1);
    // The severity differs by problem: an oversized list is critical, a toggle without metadata
    // only a debug line.
    EXPECT_EQ(log.lines()[0].type, QtCriticalMsg);
    EXPECT_EQ(log.lines().back().type, QtDebugMsg);

    // One tab above the maximum now gives a line, and it comes before those for dock apps and
    // windows.
    config.browserTabs = std::vector<BrowserTab>(151);
    log.clear();
    ASSERT_TRUE(validator.validate(config));
    EXPECT_EQ(log.messages("ConfigService").front(),
              "UNEXPECTED: Config has 151 browser tabs after BrowserTabService limiting (max: 150). This indicates a "
              "bug in BrowserTabService.");
}

TEST_F(ConfigLoadValidatorTest, EditsCountTheSecretsOfTheLastLoadUntilOneIsSavedOrDeletedThroughTheStore) {
    Config before = *validator.decode(onePage);
    // Builds a REST button whose URL refers to the given secret, so that a log line depends only
    // on whether that name is stored.
    const auto referring = [](std::string id, std::string secret) {
        ButtonConfig rest{.id = std::move(id)};
        rest.action = "restApi";
        rest.httpURL = "https://x/$secret{" + secret + "}";
        return rest;
    };
    before.pages[0].buttons.push_back(referring("loaded", "stored"));
    // Loading lists the store once. The edits below are measured against this listing.
    ASSERT_TRUE(validator.validate(before));
    ASSERT_EQ(secrets.listings, 1);
    // Each call starts again from the loaded deck, so the "second" deck does not contain the
    // button "first".
    const auto edited = [&](std::string id) {
        Config deck = before;
        deck.pages[0].buttons.push_back(referring(std::move(id), "added"));
        return deck;
    };

    LogCapture log;
    // The missing secret is reported from the names listed at load: the count stays at 1 because
    // the store has not changed since.
    validator.logToleratedProblems(edited("first"), before);
    EXPECT_EQ(secrets.listings, 1);
    EXPECT_TRUE(log.contains("Button 'first' references $secret{added} but it is not in the keyring"));

    // Saved through the store: the next edit asks it again.
    secrets.names = {"added", "stored"};
    // This tells the validator that the names it has are out of date. The next edit lists the
    // store again and finds "added".
    ++secrets.changes;
    log.clear();
    validator.logToleratedProblems(edited("second"), before);
    EXPECT_EQ(secrets.listings, 2);
    EXPECT_FALSE(log.contains("not in the keyring"));

    // A load asks it again too.
    ASSERT_TRUE(validator.validate(before));
    // The change counter has not moved since the last edit, so the third listing is due to the
    // load alone.
    EXPECT_EQ(secrets.listings, 3);
}

// The AI buttons fail without the keys of the "ai" block: a missing one is told at load, by
// name, once, whatever refers to it too; never by value.
TEST_F(ConfigLoadValidatorTest, TheSecretsTheAISettingsNameAreCheckedAtLoadOnce) {
    Config config = *validator.decode(onePage);
    AILLMConfig llm;
    llm.provider = "claude";
    llm.model = "m";
    // The same secret is also in baseURL below. It gets one line, which names the first setting,
    // ai.llm.apiKey.
    llm.apiKey = "$secret{llm-key}";
    llm.baseURL = "https://$secret{llm-key}.example/";
    AITTSConfig tts;
    tts.provider = "openai";
    tts.apiKey = "$secret{stored}";
    config.ai = AIConfig{llm, tts};
    LogCapture log;
    ASSERT_TRUE(validator.validate(config));
    EXPECT_EQ(log.messages("ConfigService"),
              (std::vector<QString>{"The setting ai.llm.apiKey references $secret{llm-key} but it is not in the "
                                    "keyring. Add it via the tray menu → Manage Secrets."}));

    // A button that names the same secret tells it in its place; a key written out is no secret.
    ButtonConfig rest{.id = "rest"};
    rest.action = "restApi";
    rest.httpURL = "https://x/$secret{llm-key}";
    // Once a button refers to the secret too, the line about the button replaces the one about the
    // setting, and there is still only one.
    config.pages[0].buttons.push_back(rest);
    config.ai->tts->apiKey = "sk-written-out";
    log.clear();
    ASSERT_TRUE(validator.validate(config));
    EXPECT_EQ(log.messages("ConfigService"),
              (std::vector<QString>{"Button 'rest' references $secret{llm-key} but it is not in the keyring. Add it "
                                    "via the tray menu → Manage Secrets."}));
    EXPECT_FALSE(log.contains("sk-written-out"));
}

TEST_F(ConfigLoadValidatorTest, WithoutAReadableStoreEveryReferencedSecretIsMissing) {
    // The base class used directly offers no stored names, which stands for a keyring that cannot
    // be read.
    const SecretResolver noStore;
    const ConfigLoadValidator withoutStore(noStore);
    Config config = *validator.decode(onePage);
    ButtonConfig rest{.id = "rest"};
    rest.action = "restApi";
    // The fixture's own store does hold "stored", so the expected line can only come from the
    // validator that has no store.
    rest.httpURL = "https://x/$secret{stored}";
    config.pages[0].buttons.push_back(rest);
    LogCapture log;
    ASSERT_TRUE(withoutStore.validate(config));
    EXPECT_TRUE(log.contains("references $secret{stored} but it is not in the keyring"));
}

}  // namespace
}  // namespace corvane
