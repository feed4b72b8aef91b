/*
 * Checks the texts a config error offers: a short message, a full description, a code, and the
 * result detail that pairs the last two. Descriptions may name the deck file, which nameDeckFile
 * sets for the whole class and not for one error. A test that expects a certain name therefore
 * sets it before building its errors, and the test that tries several names sets the usual one
 * again at the end.
 */
#include "host/config/ConfigError.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// One table row: an error and the texts expected of it. Rows are filled by position, so the order
// of the fields matters.
struct Texts {
    ConfigError error;
    std::string shortMessage;
    std::string description;
    std::string code;
};

TEST(ConfigErrorTest, EachCaseHasItsShortMessageDescriptionAndCode) {
    // Must come before the table, whose descriptions expect the home folder written as a tilde.
    // Only the deck's name is shortened: the path inside the fileFailure text stays as it was
    // given.
    ConfigError::nameDeckFile("/home/ann/.corvane/buttons.yaml", "/home/ann");
    const Texts cases[] = {
        {ConfigError::parseError("bad"), "bad", "Invalid YAML config: bad. Check syntax at ~/.corvane/buttons.yaml.",
         "config_parse_error"},
        // A file that cannot be read is no fault of its syntax; phones get the same code.
        {ConfigError::fileFailure("Could not read /home/ann/.corvane/buttons.yaml: Is a directory"),
         "Could not read /home/ann/.corvane/buttons.yaml: Is a dire...",
         "Could not read /home/ann/.corvane/buttons.yaml: Is a directory.", "config_parse_error"},
        {ConfigError::unsupportedVersion(2), "Unsupported config version 2",
         "Unsupported config version 2. Expected version 1. Update your config file.", "config_unsupported_version"},
        {ConfigError::duplicateButtonIds({"a", "b"}), "Duplicate button IDs: a, b",
         "Duplicate button IDs found: a, b. Each button must have a unique ID.", "config_duplicate_ids"},
        {ConfigError::duplicateButtonIds({}), "Duplicate button IDs: ",
         "Duplicate button IDs found: . Each button must have a unique ID.", "config_duplicate_ids"},
        {ConfigError::invalidPort(80), "Invalid port: 80",
         "Invalid port number: 80. Port must be between 1024 and 65535.", "config_invalid_port"},
        {ConfigError::directoryCreationFailed("Could not create the folder /x: Permission denied"),
         "Can't create config directory",
         "Failed to create config directory: Could not create the folder /x: Permission denied.",
         "config_directory_failed"},
        {ConfigError::fileNotFound(), "Config file not found",
         "Config file not found at ~/.corvane/buttons.yaml. A default config has been created.",
         "config_file_not_found"},
        {ConfigError::noButtons(), "No buttons configured",
         "Config has no buttons defined. Add at least one button to ~/.corvane/buttons.yaml.", "config_no_buttons"},
        {ConfigError::editRefused(EditRejection::unknownField("count", EditItemKind::button, "b1")),
         "This button has no setting called \u201Ccount\u201D. Nothing was ch...",
         "This button has no setting called \u201Ccount\u201D. Nothing was changed. Update Corvane on your iPhone "
         "and your computer, then try again.",
         "unknown_field"},
    };
    // Long texts are cut to 57 characters plus three dots. In the editRefused row each curly quote
    // counts as one character, so the cut falls after "Nothing was ch".
    for (const Texts& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.error.shortMessage(), c.shortMessage);
        EXPECT_EQ(c.error.errorDescription(), c.description);
        EXPECT_EQ(c.error.errorCode(), c.code);
        // The detail carries the full description, not the short message.
        EXPECT_EQ(c.error.resultDetail(), (ResultDetail{c.code, c.description}));
    }
}

// The descriptions name the deck file the host uses, and end with one full stop whatever the
// text they carry ends with.
TEST(ConfigErrorTest, DescriptionsNameTheDeckInUseAndEndWithOneFullStop) {
    // Only a path inside the home folder gets the tilde. The last row starts with the same letters
    // as the home folder but lies in another one, so comparing bare prefixes would get it wrong.
    const struct {
        const char* path;
        const char* named;
    } files[] = {
        {"/home/ann/.corvane/buttons.yaml", "~/.corvane/buttons.yaml"},
        {"/home/ann/decks/work.yaml", "~/decks/work.yaml"},
        {"/srv/decks/work.yaml", "/srv/decks/work.yaml"},
        {"decks/work.yaml", "decks/work.yaml"},
        {"/home/annex/work.yaml", "/home/annex/work.yaml"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.path);
        // The home folder ends with a slash here and without one in the other calls; both forms
        // must give the same names.
        ConfigError::nameDeckFile(file.path, "/home/ann/");
        EXPECT_EQ(ConfigError::deckFileName(), file.named);
        const std::string named = file.named;
        // The carried text brings its own full stop, and no second one may follow it before
        // "Check".
        EXPECT_EQ(ConfigError::parseError("Try again.").errorDescription(),
                  "Invalid YAML config: Try again. Check syntax at " + named + ".");
        EXPECT_EQ(ConfigError::fileNotFound().errorDescription(),
                  "Config file not found at " + named + ". A default config has been created.");
        EXPECT_EQ(ConfigError::noButtons().errorDescription(),
                  "Config has no buttons defined. Add at least one button to " + named + ".");
    }
    // Stands outside the loop because this description does not name the deck file.
    EXPECT_EQ(ConfigError::directoryCreationFailed("Permission denied.").errorDescription(),
              "Failed to create config directory: Permission denied.");
    // The name outlives this test, so without this call later tests in the same process would see
    // the last row's path.
    ConfigError::nameDeckFile("/home/ann/.corvane/buttons.yaml", "/home/ann");
}

// The limit includes the dots: 60 characters pass unchanged, while 61 become 57 plus "...", which
// is 60 again.
TEST(ConfigErrorTest, FreeTextShortMessagesStopAtSixtyCharacters) {
    const std::string sixty(60, 'x');
    EXPECT_EQ(ConfigError::parseError(sixty).shortMessage(), sixty);
    EXPECT_EQ(ConfigError::parseError(sixty + "y").shortMessage(), std::string(57, 'x') + "...");

    // Characters as users see them: each flag is one character of eight bytes.
    std::string flags;
    // Each flag is a pair of code points, so 61 flags are 122 code points and 488 bytes. Counting
    // either of those would cut far too early.
    for (int i = 0; i < 61; ++i) flags += "\U0001F1E9\U0001F1EA";
    std::string expected;
    for (int i = 0; i < 57; ++i) expected += "\U0001F1E9\U0001F1EA";
    EXPECT_EQ(ConfigError::parseError(flags).shortMessage(), expected + "...");

    std::vector<std::string> ids;
    for (int i = 0; i < 20; ++i) ids.push_back("button-" + std::to_string(i));
    const ConfigError duplicates = ConfigError::duplicateButtonIds(ids);
    // The heading takes 22 characters and three IDs with their separators 30, which leaves 5 of
    // the 57 for "butto".
    EXPECT_EQ(duplicates.shortMessage(), "Duplicate button IDs: button-0, button-1, button-2, butto...");
    // The description is not cut: the last of the 20 IDs is still there, followed by the next
    // sentence.
    EXPECT_NE(duplicates.errorDescription().find("button-19. Each button"), std::string::npos);
}

}  // namespace
}  // namespace corvane
