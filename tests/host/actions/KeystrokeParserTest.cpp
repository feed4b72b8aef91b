/*
 * Pins down how KeystrokeParser turns text such as "cmd+shift+4" into a key code and modifier
 * bits. Two tests check the name tables, and two run parse on accepted and refused texts, the
 * refused ones with their exact reason. Together they show the rules: case is ignored, plus signs
 * separate the parts, the last part is the key and the parts before it are modifiers.
 */
#include "host/actions/KeystrokeParser.h"

#include <gtest/gtest.h>

#include <set>

namespace corvane {
namespace {

constexpr auto cmd = ModifierFlag::command;
constexpr auto shift = ModifierFlag::shift;

// With 87 names for 73 codes, 14 names are further spellings of a key that already has one. Names
// have to be lower case because parse lowers its input before the lookup.
TEST(KeystrokeParserTest, KeyTableHas87NamesFor73Codes) {
    const auto& map = KeystrokeParser::keyCodeMap();
    std::set<std::uint16_t> codes;
    for (const auto& [name, code] : map) {
        codes.insert(code);
        EXPECT_EQ(QString::fromStdString(name), QString::fromStdString(name).toLower());
    }
    EXPECT_EQ(map.size(), 87u);
    EXPECT_EQ(codes.size(), 73u);
    EXPECT_FALSE(map.contains("+"));
    EXPECT_FALSE(map.contains("f13"));
    EXPECT_EQ(map.at("\\"), 42);
    EXPECT_EQ(map.at("`"), 50);
    EXPECT_EQ(map.at("6"), 22);
    EXPECT_EQ(map.at("pagedown"), 121);
}

TEST(KeystrokeParserTest, ModifierNames) {
    for (const char* name : {"cmd", "command"}) EXPECT_EQ(KeystrokeParser::modifierFlag(name), 0x100000u);
    EXPECT_EQ(KeystrokeParser::modifierFlag("shift"), 0x20000u);
    for (const char* name : {"opt", "option", "alt"}) EXPECT_EQ(KeystrokeParser::modifierFlag(name), 0x80000u);
    for (const char* name : {"ctrl", "control"}) EXPECT_EQ(KeystrokeParser::modifierFlag(name), 0x40000u);
    EXPECT_FALSE(KeystrokeParser::modifierFlag("hyper"));
    // The lookup itself is case-sensitive; "Cmd+Shift+K" is accepted because parse lowers the text
    // first.
    EXPECT_FALSE(KeystrokeParser::modifierFlag("Cmd"));
}

TEST(KeystrokeParserTest, AcceptedCombinations) {
    // The order of modifiers and their repeats make no difference, as each one only sets its bit.
    // In "cmd++k" the empty part between the plus signs is dropped.
    const std::vector<std::pair<std::string, KeyCombination>> cases = {
        {"Cmd+Shift+K", {40, cmd | shift}},
        {"cmd + shift + k", {40, cmd | shift}},
        {"shift+cmd+k", {40, cmd | shift}},
        {"cmd++k", {40, cmd}},
        {"cmd+cmd+k", {40, cmd}},
        {"f5", {96, 0}},
        {"\tctrl\t+ opt+alt+ESC ", {53, ModifierFlag::control | ModifierFlag::option}},
        {"cmd+shift+4", {21, cmd | shift}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const auto parsed = KeystrokeParser::parse(text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, expected);
    }
}

TEST(KeystrokeParserTest, RefusalsNameTheirReason) {
    // Unlike "cmd++k", "cmd+ +k" has a blank between the plus signs; it survives the split, is
    // trimmed to an empty name and is refused. Spaces and tabs are trimmed, but a newline stays in
    // the key's name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "empty keystroke string"},
        {"+", "empty keystroke string"},
        {"cmd", "unknown key 'cmd'"},
        {"hyper+k", "unknown modifier 'hyper'"},
        {"cmd+ +k", "unknown modifier ''"},
        {"cmd+k+l", "unknown modifier 'k'"},
        // The key is looked up first.
        {"hyper+nokey", "unknown key 'nokey'"},
        {"cmd+F13", "unknown key 'f13'"},
        {"cmd+\nk", "unknown key '\nk'"},
        // Beyond ASCII, letters are lowered as Qt lowers them.
        {"CMD+\u00C9", "unknown key '\u00E9'"},
    };
    for (const auto& [text, why] : cases) {
        SCOPED_TRACE(text);
        const auto parsed = KeystrokeParser::parse(text);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), InjectionError::invalidKeystroke(why));
    }
}

}  // namespace
}  // namespace corvane
