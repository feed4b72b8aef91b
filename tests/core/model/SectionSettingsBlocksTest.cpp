/*
 * Checks how the settings blocks of a deck are decoded, defaulted, resolved and written back.
 * Decoding keeps what was written: absent fields stay absent and misspelt choices stay as text.
 * Fallbacks come later, from accessors such as resolvedPosition, so a block can be written back
 * without additions. The tests therefore keep three things apart: a missing block, a present but
 * empty one, and the block's default value. Values of the wrong kind do fail, with an error whose
 * path leads to the entry.
 */
#include "core/model/BackgroundConfig.h"
#include "core/model/BrowserSectionConfig.h"
#include "core/model/BrowserTabsConfig.h"
#include "core/model/DockConfig.h"
#include "core/model/GridConfig.h"
#include "core/model/ServerConfig.h"
#include "core/model/SpacesConfig.h"
#include "core/model/UIConfig.h"
#include "core/model/VSCodeConfig.h"
#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace corvane {
namespace {

// The two root keys whose blocks are required or defaulted, declared as the deck root
// declares them.
struct RootSlice {
    ServerConfig server;
    GridConfig grid;
    bool operator==(const RootSlice&) const = default;
};

}  // namespace

// A specialisation has to stand in a namespace that encloses the primary template, so the unnamed
// namespace is closed above and reopened below. It must also come before the first decode of
// RootSlice.
template <>
struct codec::Record<RootSlice> {
    // The order here is the order in which keys are written. A defaulted key calls its function
    // when it is missing or null; a required key has no such way out.
    static constexpr auto fields =
        codec::fields(codec::defaulted("server", &RootSlice::server, &ServerConfig::defaultValue),
                      codec::required("grid", &RootSlice::grid));
};

namespace {

using namespace coding_test;
using Kind = codec::DecodingError::Kind;

TEST(ServerAndGridBlocks, AbsentServerIsDefaultedButAPresentOneNeedsItsPort) {
    struct Case {
        const char* yaml;
        std::optional<std::int64_t> port;  // absent: decoding fails
        Kind kind;
        const char* path;
    };
    // A missing, empty or null server gives the default port. An empty mapping is different: it
    // counts as present, so its missing port is an error, reported at "server" because the port
    // has no place of its own. A port that is there but null or not a number is reported at
    // "server.port". Port -5 passes, since decoding checks no range.
    const Case cases[] = {
        {"grid: {columns: 4}\n", ServerConfig::defaultPort, {}, ""},
        {"server:\ngrid: {columns: 4}\n", 9100, {}, ""},
        {"server: ~\ngrid: {columns: 4}\n", 9100, {}, ""},
        {"server: {port: 8080}\ngrid: {columns: 4}\n", 8080, {}, ""},
        {"server: {port: -5}\ngrid: {columns: 4}\n", -5, {}, ""},
        {"server: {}\ngrid: {columns: 4}\n", std::nullopt, Kind::KeyNotFound, "server"},
        {"server: {port: ~}\ngrid: {columns: 4}\n", std::nullopt, Kind::ValueNotFound, "server.port"},
        {"server: {port: high}\ngrid: {columns: 4}\n", std::nullopt, Kind::TypeMismatch, "server.port"},
        {"server: 9100\ngrid: {columns: 4}\n", std::nullopt, Kind::TypeMismatch, "server"},
    };
    for (const Case& testCase : cases) {
        auto slice = fromYAML<RootSlice>(testCase.yaml);
        // An expected port marks a success row; the kind and path in such rows are fillers and are
        // not read.
        if (testCase.port) {
            ASSERT_TRUE(slice) << testCase.yaml << slice.error().describe();
            EXPECT_EQ(slice->server.port, *testCase.port) << testCase.yaml;
        } else {
            ASSERT_FALSE(slice) << testCase.yaml;
            EXPECT_EQ(slice.error().kind, testCase.kind) << testCase.yaml << slice.error().describe();
            EXPECT_EQ(slice.error().pathText(), testCase.path) << testCase.yaml;
        }
    }
    // A default filled in while decoding becomes part of the value, so it is written out although
    // the input never had it.
    EXPECT_EQ(jsonText(decodedYAML<RootSlice>("grid: {columns: 4}\n")),
              R"({"server":{"port":9100},"grid":{"columns":4}})");
}

TEST(ServerAndGridBlocks, GridNeedsColumnsButNoRange) {
    auto missingGrid = fromYAML<RootSlice>("server: {port: 1}\n");
    ASSERT_FALSE(missingGrid);
    EXPECT_EQ(missingGrid.error().kind, Kind::KeyNotFound);
    EXPECT_EQ(missingGrid.error().key, "grid");

    // The grid is present here, so the error names the missing key, "columns", and its path stops
    // at the enclosing block, "grid".
    auto emptyGrid = fromYAML<RootSlice>("grid: {buttonShape: circle}\n");
    ASSERT_FALSE(emptyGrid);
    EXPECT_EQ(emptyGrid.error().kind, Kind::KeyNotFound);
    EXPECT_EQ(emptyGrid.error().key, "columns");
    EXPECT_EQ(emptyGrid.error().pathText(), "grid");

    // Zero and negative counts come through unchanged, so code that lays out or divides by columns
    // can't rely on decoding for a positive number.
    for (std::int64_t columns : {0, -2, 40}) {
        auto grid = fromYAML<GridConfig>("columns: " + std::to_string(columns) + "\n");
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->columns, columns);
    }
}

// A block written empty stays empty: nothing is filled in while decoding, and it is
// written back as an empty mapping. Its default is a separate value.
template <class Block>
void expectEmptyBlockStaysEmpty(const char* name) {
    // An unknown key is skipped without an error and leaves no trace, so both texts give the same
    // empty block.
    for (const char* text : {"{}", "{unknown: 1}"}) {
        auto block = fromYAML<Block>(text);
        ASSERT_TRUE(block) << name << ": " << block.error().describe();
        EXPECT_EQ(*block, Block{}) << name;
        EXPECT_EQ(jsonText(*block), "{}") << name;
    }
    // JSON goes through a decoder of its own, so the empty block is tried there as well.
    auto fromJSONValue = fromJSON<Block>("{}");
    ASSERT_TRUE(fromJSONValue) << name;
    EXPECT_EQ(*fromJSONValue, Block{}) << name;
}

// The server and grid blocks are not in this list because each has a required key, so an empty
// mapping fails for them.
TEST(SectionBlocks, PresentEmptyBlocksKeepEveryFieldAbsent) {
    expectEmptyBlockStaysEmpty<BackgroundConfig>("background");
    expectEmptyBlockStaysEmpty<UIConfig>("ui");
    expectEmptyBlockStaysEmpty<DockConfig>("dock");
    expectEmptyBlockStaysEmpty<BrowserTabsConfig>("tabs");
    expectEmptyBlockStaysEmpty<BrowserSectionConfig>("browser section");
    expectEmptyBlockStaysEmpty<VSCodeConfig>("vscode");
    expectEmptyBlockStaysEmpty<SpacesConfig>("spaces");
}

TEST(SectionBlocks, DefaultValues) {
    // Comparing the encoded text shows which fields a default really holds; the accessors would
    // hide that, as they answer alike for absent and default fields. The tabs default, for
    // example, has a safari block but no chrome block.
    const std::pair<std::string, std::string> cases[] = {
        {jsonText(ServerConfig::defaultValue()), R"({"port":9100})"},
        {jsonText(BackgroundConfig::defaultValue()), "{}"},
        {jsonText(UIConfig::defaultValue()), "{}"},
        {jsonText(DockConfig::defaultValue()), R"({"position":"top","showLabels":true})"},
        {jsonText(BrowserSectionConfig::defaultValue()), R"({"fullTitles":false,"title":false})"},
        {jsonText(BrowserTabsConfig::defaultValue()), R"({"safari":{"fullTitles":false,"title":false}})"},
        {jsonText(VSCodeConfig::defaultValue()), "{}"},
        {jsonText(SpacesConfig::defaultValue()), "{}"},
    };
    for (const auto& [encoded, expected] : cases) EXPECT_EQ(encoded, expected);

    // The defaults whose fields are present differ from an empty block, though they resolve alike.
    EXPECT_NE(DockConfig::defaultValue(), DockConfig{});
    // An empty dock and the default dock are unequal as values but behave the same once resolved.
    // Changing a default therefore means changing both the default value and the accessor's
    // fallback.
    EXPECT_EQ(DockConfig{}.resolvedPosition(), DockConfig::defaultValue().resolvedPosition());
    EXPECT_EQ(DockConfig{}.resolvedShowLabels(), DockConfig::defaultValue().resolvedShowLabels());
    EXPECT_NE(BrowserTabsConfig::defaultValue(), BrowserTabsConfig{});
    // This constant is not applied while decoding: a grid without columns fails, as shown above.
    EXPECT_EQ(GridConfig::defaultColumns, 3);
}

TEST(SectionBlocks, ChoiceTextsResolveWithFallbacksAndAreWrittenBackUnchanged) {
    struct ShapeCase {
        std::optional<std::string> text;
        ButtonShape expected;
    };
    // The match is exact, so another case or a trailing space already falls back to rounded. No
    // error is raised for it.
    const ShapeCase shapes[] = {{std::nullopt, ButtonShape::rounded}, {"circle", ButtonShape::circle},
                                {"squircle", ButtonShape::squircle},  {"Circle", ButtonShape::rounded},
                                {"circle ", ButtonShape::rounded},    {"", ButtonShape::rounded}};
    for (const ShapeCase& testCase : shapes) {
        EXPECT_EQ((GridConfig{4, testCase.text}.resolvedButtonShape()), testCase.expected)
            << testCase.text.value_or("<absent>");
    }

    struct StyleCase {
        std::optional<std::string> text;
        BackgroundStyle expected;
    };
    // Absent, unknown and wrongly capitalised styles all end as none, the same result as writing
    // "none".
    const StyleCase styles[] = {{std::nullopt, BackgroundStyle::none},   {"none", BackgroundStyle::none},
                                {"gradient", BackgroundStyle::gradient}, {"animated", BackgroundStyle::animated},
                                {"Gradient", BackgroundStyle::none},     {"sparkles", BackgroundStyle::none}};
    for (const StyleCase& testCase : styles) {
        EXPECT_EQ(BackgroundConfig{testCase.text}.resolvedStyle(), testCase.expected)
            << testCase.text.value_or("<absent>");
    }

    struct PositionCase {
        std::optional<std::string> text;
        DockPosition expected;
    };
    // "Bottom" with a capital resolves to top, the opposite edge, with no error. Keeping the text
    // as written is what lets a user still find the slip.
    const PositionCase positions[] = {{std::nullopt, DockPosition::top},
                                      {"top", DockPosition::top},
                                      {"bottom", DockPosition::bottom},
                                      {"Bottom", DockPosition::top},
                                      {"left", DockPosition::top}};
    for (const PositionCase& testCase : positions) {
        EXPECT_EQ((DockConfig{testCase.text, std::nullopt}.resolvedPosition()), testCase.expected)
            << testCase.text.value_or("<absent>");
    }

    // Misspelt texts decode and come back as written.
    EXPECT_EQ(jsonText(decodedYAML<GridConfig>("columns: 3\nbuttonShape: Hexagon\n")),
              R"({"columns":3,"buttonShape":"Hexagon"})");
    EXPECT_EQ(jsonText(decodedYAML<BackgroundConfig>("style: sparkles\n")), R"({"style":"sparkles"})");
    EXPECT_EQ(jsonText(decodedYAML<DockConfig>("position: Bottom\n")), R"({"position":"Bottom"})");
}

TEST(SectionBlocks, FlagAccessorsFallBack) {
    const std::optional<bool> values[] = {std::nullopt, true, false};
    // Each flag is tried absent, true and false. Only an absent one may take the fallback; an
    // explicit false must stay false, which matters most for showLabels, the one flag here that
    // falls back to true.
    for (std::optional<bool> value : values) {
        EXPECT_EQ(UIConfig{value}.isCompact(), value.value_or(false));
        // The blocks are filled by position, so swapping two fields of the same type, such as the
        // two flags of the browser section, would change what these lines test without a compile
        // error.
        EXPECT_EQ((DockConfig{std::nullopt, value}.resolvedShowLabels()), value.value_or(true));
        EXPECT_EQ((BrowserSectionConfig{value, std::nullopt}.showFullTitles()), value.value_or(false));
        EXPECT_EQ((BrowserSectionConfig{std::nullopt, value}.showTitle()), value.value_or(false));
        EXPECT_EQ(VSCodeConfig{value}.resolvedShowFullPaths(), value.value_or(false));
    }
}

TEST(SectionBlocks, KeysAreWrittenInDeclarationOrder) {
    // Each input has its keys in another order than the output. The YAML words yes, no, on and off
    // are read as flags. Labels have no declared order: their keys are text and sort as text,
    // which puts "10" before "2".
    const std::pair<std::string, std::string> cases[] = {
        {jsonText(decodedYAML<GridConfig>("buttonShape: pill\ncolumns: 5\n")), R"({"columns":5,"buttonShape":"pill"})"},
        {jsonText(decodedYAML<DockConfig>("showLabels: no\nposition: bottom\n")),
         R"({"position":"bottom","showLabels":false})"},
        {jsonText(decodedYAML<BrowserTabsConfig>("chrome: {title: on, fullTitles: off}\nsafari: {title: yes}\n")),
         R"({"safari":{"title":true},"chrome":{"fullTitles":false,"title":true}})"},
        {jsonText(decodedYAML<SpacesConfig>("labels: {2: Mail, 1: Code, 10: ''}\n")),
         R"({"labels":{"1":"Code","10":"","2":"Mail"}})"},
    };
    for (const auto& [encoded, expected] : cases) EXPECT_EQ(encoded, expected);
}

TEST(SectionBlocks, WrongKindsFailTheBlock) {
    struct Case {
        const char* name;
        // The rows decode different block types, so each result is reduced to a plain flag or its
        // error to fit in one table.
        std::expected<bool, codec::DecodingError> decoded;
        const char* path;
    };
    // Copies the error unchanged. A decode that succeeds by mistake becomes a present value, which
    // the assertion in the loop catches.
    auto ok = [](const auto& result) -> std::expected<bool, codec::DecodingError> {
        if (result) return true;
        return std::unexpected(result.error());
    };
    // A map key is a step of the path, as in "labels.1". JSON input is held to its own types: the
    // text "true" is no flag, and 3.0 is no column count although it is whole.
    const Case cases[] = {
        {"flag that is no flag", ok(fromYAML<DockConfig>("showLabels: maybe\n")), "showLabels"},
        {"labels as a list", ok(fromYAML<SpacesConfig>("labels: [Work]\n")), "labels"},
        {"label that is a mapping", ok(fromYAML<SpacesConfig>("labels: {1: {a: b}}\n")), "labels.1"},
        {"browser block as text", ok(fromYAML<BrowserTabsConfig>("safari: compact\n")), "safari"},
        {"JSON flag as text", ok(fromJSON<UIConfig>(R"({"compact":"true"})")), "compact"},
        {"JSON style as number", ok(fromJSON<BackgroundConfig>(R"({"style":1})")), "style"},
        {"JSON columns as float", ok(fromJSON<GridConfig>(R"({"columns":3.0})")), "columns"},
    };
    for (const Case& testCase : cases) {
        ASSERT_FALSE(testCase.decoded) << testCase.name;
        EXPECT_EQ(testCase.decoded.error().kind, Kind::TypeMismatch) << testCase.name;
        EXPECT_EQ(testCase.decoded.error().pathText(), testCase.path) << testCase.name;
    }
}

// Read directly, the enumerations refuse a misspelt text. The blocks are lenient only because they
// store the choice as text and resolve it on demand; giving such a field the enumeration type
// would make one typo fail the whole block.
TEST(SectionBlocks, ChoiceEnumerationsDecodeStrictlyOnTheirOwn) {
    EXPECT_EQ(codec::decodeJSON<DockPosition>(JSONValue("bottom")), DockPosition::bottom);
    EXPECT_FALSE(codec::decodeJSON<DockPosition>(JSONValue("Bottom")));
    EXPECT_EQ(codec::decodeJSON<BackgroundStyle>(JSONValue("animated")), BackgroundStyle::animated);
    EXPECT_FALSE(codec::decodeJSON<BackgroundStyle>(JSONValue("")));
    EXPECT_EQ(codec::rawText(BackgroundStyle::gradient), "gradient");
}

TEST(SpacesLabels, LabelForNumber) {
    // The keys are unusual on purpose: an empty label, a key with a leading zero and a negative
    // number.
    const SpacesConfig labelled{
        std::map<std::string, std::string>{{"3", ""}, {"01", "One"}, {"2", "Mail"}, {"-1", "Minus"}}};
    struct Case {
        // A reference avoids copying the maps; the configs it points to are named locals declared
        // before the table, so they outlive it.
        const SpacesConfig& config;
        std::int64_t space;
        const char* expected;
    };
    const SpacesConfig unlabelled;
    const SpacesConfig emptyLabels{std::map<std::string, std::string>{}};
    // The number is turned into plain decimal text and looked up as a key, so space 1 doesn't find
    // "01" and is labelled "1". A label that is present but empty is returned as it is, not
    // replaced by the number. Having no map and having an empty one give the same answer.
    // INT64_MIN is tried because its magnitude doesn't fit in the type, so formatting by negating
    // first would overflow.
    const Case cases[] = {
        {labelled, 3, ""},       {labelled, 1, "1"},
        {labelled, 2, "Mail"},   {labelled, -1, "Minus"},
        {labelled, 0, "0"},      {unlabelled, 7, "7"},
        {emptyLabels, 12, "12"}, {unlabelled, INT64_MIN, "-9223372036854775808"},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(testCase.config.labelFor(testCase.space), testCase.expected) << testCase.space;
}

}  // namespace
}  // namespace corvane
