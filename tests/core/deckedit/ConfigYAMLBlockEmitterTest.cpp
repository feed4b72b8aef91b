/*
 * Checks the YAML lines written for keys, blocks, buttons, pages and sections, and the shifting of
 * lines that move. The emitter returns lines without line breaks, starting at a column the caller
 * chooses. Tests compare those lines exactly, or join them and decode them again, since the text
 * must mean the value it came from. A value that would not read back as itself gives an error and
 * no lines.
 */
#include "core/deckedit/ConfigYAMLBlockEmitter.h"

#include "core/codec/Coding.h"
#include "core/deckedit/ConfigYAMLEditError.h"
#include "core/model/ButtonConfig.h"
#include "core/model/ButtonGroup.h"
#include "core/model/ConfigPage.h"
#include "core/yaml/Parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Lines = ConfigYAMLBlockEmitter::Lines;

// The given ending goes before the line feed that is added to every line, so the default gives LF
// text and a carriage return gives CRLF.
std::string joined(const Lines& lines, std::string_view lineEnding = "") {
    std::string text;
    for (const std::string& line : lines) text += line + std::string(lineEnding) + "\n";
    return text;
}

std::string shown(const Lines& lines) { return "\n" + joined(lines); }

Lines emittedItem(const EditItem& item, int dashColumn) {
    auto lines = ConfigYAMLBlockEmitter().itemLines(item, dashColumn);
    EXPECT_TRUE(lines.has_value()) << (lines ? "" : lines.error().describe());
    return lines ? *lines : Lines{};
}

Lines emittedKey(std::string_view key, const JSONValue& value, int column = 0) {
    auto lines = ConfigYAMLBlockEmitter().keyLines(key, value, column);
    EXPECT_TRUE(lines.has_value()) << (lines ? "" : lines.error().describe());
    return lines ? *lines : Lines{};
}

// Reads the lines as the deck reader would: a list of entries decoded as `T`.
template <class T>
std::vector<T> decodedList(const Lines& lines, std::string_view lineEnding = "") {
    // Both failure messages carry the full text, because a parse or decode error means little
    // without the YAML that caused it.
    const std::string text = joined(lines, lineEnding);
    auto document = yaml::parse(text);
    EXPECT_TRUE(document.has_value()) << (document ? "" : document.error().describe()) << "\n" << text;
    if (!document) return {};
    auto decoded = codec::decodeYAML<std::vector<T>>((*document)->root());
    EXPECT_TRUE(decoded.has_value()) << (decoded ? "" : decoded.error().describe()) << "\n" << text;
    return decoded ? *decoded : std::vector<T>{};
}

ButtonConfig labelledButton(std::string id, std::string label = "", std::optional<std::string> action = std::nullopt) {
    ButtonConfig button;
    button.id = std::move(id);
    button.label = std::move(label);
    button.action = std::move(action);
    return button;
}

// Texts that read back as something else when written plain, or that need care in YAML.
const std::vector<std::string>& trickyTexts() {
    // The list mixes words that YAML 1.1 reads as booleans, nulls, numbers or dates, characters
    // that start other syntax, spaces at either end, and unusual line breaks. A text added here is
    // tried at both columns and with both line endings by the test below.
    static const std::vector<std::string> texts{
        "true",
        "123",
        "~",
        "",
        "yes",
        "No",
        "null",
        "0x1F",
        "0o17",
        "1e3",
        "1_000",
        ".inf",
        "-.Inf",
        ".nan",
        "1:20",
        "2001-12-14",
        "<<",
        "=",
        " leading",
        "trailing ",
        "  both  ",
        " ",
        "- a",
        "a: b",
        "#x",
        "a #b",
        "key:",
        "? q",
        "[x]",
        "{x}",
        "&a",
        "*a",
        "!t",
        "%p",
        "@a",
        "`t",
        "|p",
        ">g",
        "'single'",
        "\"double\"",
        "back\\slash",
        "multi\nline",
        "ends with newline\n",
        "two trailing\n\n",
        "\n",
        "\nstarts with newline",
        "line one  \nline two\n",
        "  indented first\nsecond",
        "# comment-like\n  - item-like",
        "😀",
        "party 😀🎉",
        "naïve café ✓",
        "日本語",
        "tab\there",
        "\tfirst",
        "last\t",
        "cr\r\nlf",
        "lone\rcr",
        "nel\u0085x",
        "ls\u2028x",
        "ps\u2029x",
        "private \uE000 use 5",
        "---",
        "...",
        "--- x",
    };
    return texts;
}

TEST(ConfigYAMLBlockEmitterTest, TrickyTextsDecodeAsThemselvesAtAnyColumnAndLineEnding) {
    for (const std::string& text : trickyTexts()) {
        SCOPED_TRACE("text '" + text + "'");
        // Column 6 shows that continuation lines are indented along with the key, not just the
        // first line.
        for (int column : {0, 6}) {
            const Lines lines = emittedKey("prompt", JSONValue(text), column);
            for (const std::string& line : lines) {
                // A carriage return in a text has to be written as an escape, or the reader would
                // take it for a line break.
                EXPECT_EQ(line.find('\r'), std::string::npos) << shown(lines);
                if (!line.empty()) {
                    EXPECT_TRUE(line.starts_with(std::string(column, ' '))) << shown(lines);
                }
            }
            ASSERT_FALSE(lines.empty());
            EXPECT_TRUE(lines.front().substr(column).starts_with("prompt:")) << shown(lines);
        }
        ButtonConfig expected = labelledButton("b", text);
        expected.prompt = text;
        // With CRLF the YAML reader turns each break into a single newline, so texts of several
        // lines must still decode without a stray carriage return.
        for (std::string_view lineEnding : {"", "\r"}) {
            const auto decoded = decodedList<ButtonConfig>(emittedItem(EditItem(expected), 2), lineEnding);
            ASSERT_EQ(decoded.size(), 1u);
            EXPECT_EQ(decoded.front(), expected) << shown(emittedItem(EditItem(expected), 2));
        }
    }
}

TEST(ConfigYAMLBlockEmitterTest, WritesScalarsInTheirPlainestFaithfulForm) {
    struct Case {
        JSONValue value;
        Lines lines;
    };
    // A text is quoted when it would read as something else plain, such as 'true' or '123'. The
    // end of a text of several lines picks its form: no final newline gives |-, one gives |, and
    // two fall back to double quotes with escapes. 2.0 keeps its decimal so that it stays a
    // floating-point number. Object keys are sorted. A list of scalars stays on one line, while a
    // list of objects puts its dashes in the column of the key.
    const Case cases[] = {
        {JSONValue("hello"), {"k: hello"}},
        {JSONValue("true"), {"k: 'true'"}},
        {JSONValue("123"), {"k: '123'"}},
        {JSONValue(""), {"k: ''"}},
        {JSONValue("~"), {"k: '~'"}},
        {JSONValue("party 😀 ✓"), {"k: party 😀 ✓"}},
        {JSONValue(true), {"k: true"}},
        {JSONValue(false), {"k: false"}},
        {JSONValue(30), {"k: 30"}},
        {JSONValue(-7), {"k: -7"}},
        {JSONValue(1.5), {"k: 1.5"}},
        {JSONValue(2.0), {"k: 2.0"}},
        {JSONValue(std::numeric_limits<unsigned long long>::max()), {"k: 18446744073709551615"}},
        {JSONValue(), {"k: null"}},
        {JSONValue("line one\nline two"), {"k: |-", "  line one", "  line two"}},
        {JSONValue("one\n\nthree\n"), {"k: |", "  one", "", "  three"}},
        {JSONValue("a\rb"), {"k: \"a\\rb\""}},
        {JSONValue("a\u2028b"), {"k: \"a\\Lb\""}},
        {JSONValue("kept\n\n"), {"k: \"kept\\n\\n\""}},
        {JSONValue(JSONArray{JSONValue("dock"), JSONValue("tabs")}), {"k: [dock, tabs]"}},
        {JSONValue(JSONArray{JSONValue("yes"), JSONValue(1), JSONValue(true)}), {"k: ['yes', 1, true]"}},
        {JSONValue(JSONArray{}), {"k: []"}},
        {JSONValue(JSONObject{}), {"k: {}"}},
        {JSONValue(JSONObject{{"zeta", JSONValue("z")}, {"alpha", JSONValue(1)}}), {"k:", "  alpha: 1", "  zeta: z"}},
        {JSONValue(JSONArray{JSONValue(JSONObject{{"delay", JSONValue(2)}, {"buttonId", JSONValue("x")}})}),
         {"k:", "- buttonId: x", "  delay: 2"}},
        // Numbers are written plain even beside texts holding private-use characters.
        {JSONValue(JSONObject{{"a", JSONValue("\uE0000\uE000")}, {"b", JSONValue(5)}}),
         {"k:", "  a: \uE0000\uE000", "  b: 5"}},
    };
    for (const Case& item : cases) EXPECT_EQ(emittedKey("k", item.value), item.lines);
}

TEST(ConfigYAMLBlockEmitterTest, RefusesValuesItCannotWriteExactly) {
    // JSON has no NaN, so the value is refused and the message names the key. The infinity below
    // sits inside a list, which shows that nested values are checked too.
    auto notANumber = ConfigYAMLBlockEmitter().keyLines("silenceTimeout", JSONValue(std::nan("")), 2);
    ASSERT_FALSE(notANumber.has_value());
    EXPECT_EQ(notANumber.error().kind, ConfigYAMLEditError::Kind::unparseable);
    EXPECT_EQ(notANumber.error().message, "The YAML written for 'silenceTimeout' does not read back as its value.");

    auto infinite = ConfigYAMLBlockEmitter().keyLines(
        "k", JSONValue(JSONArray{JSONValue(std::numeric_limits<double>::infinity())}), 0);
    EXPECT_FALSE(infinite.has_value());
}

TEST(ConfigYAMLBlockEmitterTest, EditFieldValuesAndTopLevelBlocksAreWrittenAsTheirJSON) {
    const ConfigYAMLBlockEmitter emitter;
    EXPECT_EQ(emitter.keyLines("chrome", EditFieldValue::strings({"dock", "tabs"}), 2),
              (Lines{"  chrome: [dock, tabs]"}));
    EXPECT_EQ(emitter.keyLines("chrome", EditFieldValue::boolean(false), 2), (Lines{"  chrome: false"}));
    EXPECT_EQ(emitter.keyLines("count", EditFieldValue::integer(3), 4), (Lines{"    count: 3"}));
    EXPECT_EQ(emitter.keyLines("silenceTimeout", EditFieldValue::number(1.0), 4), (Lines{"    silenceTimeout: 1.0"}));
    EXPECT_EQ(emitter.keyLines("httpHeaders", EditFieldValue::map({{"X-B", "2"}, {"Accept", "yes"}}), 4),
              (Lines{"    httpHeaders:", "      Accept: 'yes'", "      X-B: '2'"}));
    // The label is quoted because YAML 1.1 reads On as a boolean, and the color because a # at the
    // start of a value opens a comment. The dash stands at column 4, level with states.
    EXPECT_EQ(emitter.keyLines("states",
                               EditFieldValue::records({{{"label", EditFieldValue::text("On")},
                                                         {"color", EditFieldValue::text("#00FF00")}}}),
                               4),
              (Lines{"    states:", "    - color: '#00FF00'", "      label: 'On'"}));

    // A top-level block starts at column 0, and its keys are sorted at each level. An empty object
    // stays on the key's line as {}, because a bare key would read as null.
    EXPECT_EQ(emitter.topLevelBlock(
                  "dock", JSONValue(JSONObject{{"position", JSONValue("top")}, {"showLabels", JSONValue(true)}})),
              (Lines{"dock:", "  position: top", "  showLabels: true"}));
    EXPECT_EQ(emitter.topLevelBlock(
                  "tabs", JSONValue(JSONObject{{"safari", JSONValue(JSONObject{{"title", JSONValue(false)},
                                                                               {"fullTitles", JSONValue(false)}})}})),
              (Lines{"tabs:", "  safari:", "    fullTitles: false", "    title: false"}));
    EXPECT_EQ(emitter.topLevelBlock("vscode", JSONValue(JSONObject{})), (Lines{"vscode: {}"}));
}

TEST(ConfigYAMLBlockEmitterTest, NewButtonWritesTheAuthoredKeysOfItsActionTableInTableOrder) {
    ButtonConfig restButton = labelledButton("fetch", "Fetch", "restApi");
    // Metadata keys with a leading underscore are left out, so _source is not written while area
    // and zone are. The prompt is dropped because it is not in the table for restApi, and groupId
    // and appIconData are not written either.
    restButton.metadata = std::map<std::string, std::string>{{"zone", "a"}, {"_source", "host"}, {"area", "51"}};
    restButton.timeoutSeconds = 45;
    restButton.httpURL = "https://example.com/x?a=1#f";
    restButton.httpMethod = "POST";
    restButton.confirm = true;
    restButton.color = "#FF8800";
    restButton.prompt = "not in this table";
    restButton.groupId = "host-derived";
    restButton.appIconData = "host-derived";

    // The order of the keys comes from the table and not from the assignments above: color was set
    // late and still precedes action. The value 51 is quoted to stay text, and the URL needs no
    // quotes because its # does not follow a space.
    EXPECT_EQ(emittedItem(EditItem(restButton), 4), (Lines{
                                                        "    - id: fetch",
                                                        "      label: Fetch",
                                                        "      color: '#FF8800'",
                                                        "      action: restApi",
                                                        "      confirm: true",
                                                        "      metadata:",
                                                        "        area: '51'",
                                                        "        zone: a",
                                                        "      httpMethod: POST",
                                                        "      httpURL: https://example.com/x?a=1#f",
                                                        "      timeoutSeconds: 45",
                                                    }));

    // An unknown action still gets its prompt written. The empty label and icon are left out, and
    // so is the whole metadata key, since nothing remains once _only is dropped.
    ButtonConfig plain = labelledButton("p", "", "not an action");
    plain.icon = "";
    plain.prompt = "Say hi";
    plain.metadata = std::map<std::string, std::string>{{"_only", "host"}};
    EXPECT_EQ(emittedItem(EditItem(plain), 0), (Lines{"- id: p", "  action: not an action", "  prompt: Say hi"}));

    // A label of one space is not empty, so it is written, in quotes that keep the space from
    // being trimmed.
    ButtonConfig space = labelledButton("s", " ");
    space.icon = "star";
    EXPECT_EQ(emittedItem(EditItem(space), 0), (Lines{"- id: s", "  label: ' '", "  icon: star"}));
}

TEST(ConfigYAMLBlockEmitterTest, NewPagesAndSectionsEndWithTheirButtons) {
    ConfigPage empty;
    empty.id = "empty";
    empty.label = "Empty";
    empty.chrome = PageChrome{SectionType::dock, SectionType::tabs};
    // An empty list of transcriptions does not show up in the lines, whereas the empty buttons
    // list is written as [].
    empty.transcriptions = std::vector<TranscriptionData>{};
    EXPECT_EQ(emittedItem(EditItem(empty), 2),
              (Lines{"  - id: empty", "    label: Empty", "    chrome: [dock, tabs]", "    buttons: []"}));

    ButtonGroup section;
    section.id = "tools";
    section.label = "Tools";
    section.collapsed = false;
    section.provider = "host-derived";
    section.buttons = {labelledButton("one", "One")};
    // A section's fields belong to the group key and not to the item, so they sit four columns
    // right of the dash: dash 2, group 4, id 6. The dashes of its buttons are two further in, at
    // 8, unlike lists from keyLines, which keep to the key's column. A collapsed of false is
    // written because it was set; provider is not written.
    EXPECT_EQ(emittedItem(EditItem(section), 2), (Lines{
                                                     "  - group:",
                                                     "      id: tools",
                                                     "      label: Tools",
                                                     "      collapsed: false",
                                                     "      buttons:",
                                                     "        - id: one",
                                                     "          label: One",
                                                 }));

    // Label and collapsed stay unset here, and both are absent from the lines rather than written
    // as null or a default.
    ButtonGroup emptySection;
    emptySection.id = "none";
    ConfigPage page;
    page.id = "main";
    page.buttons = {ButtonItem(labelledButton("a", "A")), ButtonItem(emptySection)};
    const Lines lines = emittedItem(EditItem(page), 0);
    EXPECT_EQ(lines, (Lines{
                         "- id: main",
                         "  buttons:",
                         "    - id: a",
                         "      label: A",
                         "    - group:",
                         "        id: none",
                         "        buttons: []",
                     }));
    ConfigPage expected = page;
    EXPECT_EQ(decodedList<ConfigPage>(lines, "\r"), std::vector<ConfigPage>{expected});
}

// A button's absent label reads as empty, so an empty one is left out; a page's or section's
// absent label is another value than an empty one, so an empty one is written.
TEST(ConfigYAMLBlockEmitterTest, EmptyLabelsOfNewPagesAndSectionsAreWritten) {
    ButtonGroup section;
    section.id = "tools";
    section.label = "";
    ConfigPage page;
    page.id = "main";
    page.label = "";
    page.buttons = {ButtonItem(labelledButton("a")), ButtonItem(section)};
    const Lines lines = emittedItem(EditItem(page), 0);
    EXPECT_EQ(lines, (Lines{"- id: main", "  label: ''", "  buttons:", "    - id: a",
                            "    - group:", "        id: tools", "        label: ''", "        buttons: []"}));
    // With a line feed as the ending, joined writes two of them, so a blank line follows each
    // line. That must change nothing in what is decoded.
    EXPECT_EQ(decodedList<ConfigPage>(lines, "\n"), std::vector<ConfigPage>{page});
}

TEST(ConfigYAMLBlockEmitterTest, ReindentsMovedBlocks) {
    const ConfigYAMLBlockEmitter emitter;
    // Moved lines come with their carriage returns, and these must stay. Lines that are empty or
    // hold only a carriage return are not indented, whichever way the block moves.
    const Lines block{"    - id: a\r", "\r", "", "      # note\r", "      label: A\r"};
    EXPECT_EQ(emitter.reindented(block, 0), block);
    EXPECT_EQ(emitter.reindented(block, 2),
              (Lines{"      - id: a\r", "\r", "", "        # note\r", "        label: A\r"}));
    EXPECT_EQ(emitter.reindented(block, -4), (Lines{"- id: a\r", "\r", "", "  # note\r", "  label: A\r"}));

    // Comments and lines of white space may have fewer than four spaces; they lose the spaces they
    // have and end at the margin. The key lines still move by the full four, label from column 10
    // to 6.
    EXPECT_EQ(emitter.reindented({"        - id: x", "  \t", "  # about x", "  ", "          label: X"}, -4),
              (Lines{"    - id: x", "\t", "# about x", "", "      label: X"}));

    // The tab does not count as indentation, so this line offers two of the four spaces. It holds
    // a key, and moving it less than the others would change its nesting, so the whole block is
    // refused. The message counts lines from 1.
    auto cut = emitter.reindented({"        - id: x", "  \tlabel: X"}, -4);
    ASSERT_FALSE(cut.has_value());
    EXPECT_EQ(cut.error(), ConfigYAMLEditError::unsupportedLayout(
                               "Line 2 of the moved block is indented less than the 4 spaces it must move left."));
}

}  // namespace
}  // namespace corvane
