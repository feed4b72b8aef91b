#include "host/config/ConfigError.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

struct Texts {
    ConfigError error;
    std::string shortMessage;
    std::string description;
    std::string code;
};

TEST(ConfigErrorTest, EachCaseHasItsShortMessageDescriptionAndCode) {
    const Texts cases[] = {
        {ConfigError::parseError("bad"), "bad", "Invalid YAML config: bad. Check syntax at ~/.corvane/buttons.yaml.",
         "config_parse_error"},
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
         "Failed to create config directory: Could not create the folder /x: Permission denied",
         "config_directory_failed"},
        {ConfigError::fileNotFound(), "Config file not found",
         "Config file not found at ~/.corvane/buttons.yaml. A default config has been created.",
         "config_file_not_found"},
        {ConfigError::noButtons(), "No buttons configured",
         "Config has no buttons defined. Add at least one button to ~/.corvane/buttons.yaml.", "config_no_buttons"},
    };
    for (const Texts& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.error.shortMessage(), c.shortMessage);
        EXPECT_EQ(c.error.errorDescription(), c.description);
        EXPECT_EQ(c.error.errorCode(), c.code);
        EXPECT_EQ(c.error.resultDetail(), (ResultDetail{c.code, c.description}));
    }
}

TEST(ConfigErrorTest, FreeTextShortMessagesStopAtSixtyCharacters) {
    const std::string sixty(60, 'x');
    EXPECT_EQ(ConfigError::parseError(sixty).shortMessage(), sixty);
    EXPECT_EQ(ConfigError::parseError(sixty + "y").shortMessage(), std::string(57, 'x') + "...");

    // Characters as users see them: each flag is one character of eight bytes.
    std::string flags;
    for (int i = 0; i < 61; ++i) flags += "\U0001F1E9\U0001F1EA";
    std::string expected;
    for (int i = 0; i < 57; ++i) expected += "\U0001F1E9\U0001F1EA";
    EXPECT_EQ(ConfigError::parseError(flags).shortMessage(), expected + "...");

    std::vector<std::string> ids;
    for (int i = 0; i < 20; ++i) ids.push_back("button-" + std::to_string(i));
    const ConfigError duplicates = ConfigError::duplicateButtonIds(ids);
    EXPECT_EQ(duplicates.shortMessage(), "Duplicate button IDs: button-0, button-1, button-2, butto...");
    EXPECT_NE(duplicates.errorDescription().find("button-19. Each button"), std::string::npos);
}

}  // namespace
}  // namespace corvane
