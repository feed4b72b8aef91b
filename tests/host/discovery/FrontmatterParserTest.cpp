/*
 * Checks how the block between two hyphen lines at the top of a text becomes a map from text to
 * text. Each case pairs an input with the expected map, or with nullopt where there is no usable
 * block, and one parameterised test compares the two. The cases go from finding the block, through
 * the text form of each kind of value, to the inputs that are refused as a whole.
 */
#include "host/discovery/FrontmatterParser.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Values = std::map<std::string, std::string>;

struct FrontmatterCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // or underscores.
    const char* name;
    std::string text;
    // nullopt means no frontmatter at all, which differs from an empty map: "---\n---" gives the
    // first, a block holding "{}" the second.
    std::optional<Values> expected;
};

class FrontmatterParserTest : public testing::TestWithParam<FrontmatterCase> {};

TEST_P(FrontmatterParserTest, Parses) {
    EXPECT_EQ(FrontmatterParser::parse(GetParam().text), GetParam().expected) << GetParam().text;
}

// Three hyphens are enough to open or close the block, whatever follows them: "---name: x" opens
// it and already holds a key, and "----" closes it. Only blank space may come before the opening.
// Plain flags and numbers are normalised, so "yes" becomes "true", "+7" becomes "7" and "-0012"
// becomes "-12", read as decimal. Quoted values stay as written. A repeated key, a key that is not
// text, or a top level that is not a mapping fails the whole text, not just the one entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrontmatterParserTest,
    testing::Values(FrontmatterCase{"OneKey", "---\ndescription: Deploy the app\n---\nBody",
                                    Values{{"description", "Deploy the app"}}},
                    FrontmatterCase{"LeadingBlankLinesAndSpaces", "\n\n  \t---\nname: x\n---\n", Values{{"name", "x"}}},
                    FrontmatterCase{"OtherTextBeforeTheOpening", "# Title\n---\nname: x\n---\n", std::nullopt},
                    FrontmatterCase{"OnlyOpening", "---", std::nullopt},
                    FrontmatterCase{"NoClosing", "---\nname: x\n", std::nullopt},
                    FrontmatterCase{"EmptyBlock", "---\n---\nBody", std::nullopt},
                    FrontmatterCase{"EmptyFlowMapping", "---\n{}\n---\n", Values{}},
                    FrontmatterCase{"KeyOnTheOpeningLine", "---name: x\n---\n", Values{{"name", "x"}}},
                    FrontmatterCase{"KeyAfterOpeningSpace", "--- {name: x}\n---\n", Values{{"name", "x"}}},
                    FrontmatterCase{"FourHyphensClose", "---\nname: x\n----\nBody", Values{{"name", "x"}}},
                    FrontmatterCase{"HyphensWithTextClose", "---\nname: x\n--- trailing\n", Values{{"name", "x"}}},
                    FrontmatterCase{"YAML11Flags",
                                    "---\na: yes\nb: On\nc: TRUE\nd: no\ne: OFF\nf: 'yes'\ng: \"on\"\n---\n",
                                    Values{{"a", "true"},
                                           {"b", "true"},
                                           {"c", "true"},
                                           {"d", "false"},
                                           {"e", "false"},
                                           {"f", "yes"},
                                           {"g", "on"}}},
                    FrontmatterCase{"Integers", "---\na: 42\nb: +7\nc: -0012\nd: '42'\n---\n",
                                    Values{{"a", "42"}, {"b", "7"}, {"c", "-12"}, {"d", "42"}}},
                    FrontmatterCase{"QuotedDateUnchanged", "---\ndate: \"2026-03-01 09:15\"\n---\n",
                                    Values{{"date", "2026-03-01 09:15"}}},
                    // The block ends before the closing line's line feed, so a literal block keeps no final break.
                    FrontmatterCase{"BlockScalarKept", "---\nnote: |\n  line one\n  line two\n---\n",
                                    Values{{"note", "line one\nline two"}}},
                    FrontmatterCase{"OtherValuesDescribed", "---\nn: ~\nlist: [a, 1]\nmap: {k: v}\n---\n",
                                    Values{{"n", "null"}, {"list", "[a, 1]"}, {"map", "{k: v}"}}},
                    FrontmatterCase{"RepeatedKey", "---\na: 1\na: 2\n---\n", std::nullopt},
                    FrontmatterCase{"InvalidYAML", "---\na: [1\n---\n", std::nullopt},
                    FrontmatterCase{"SequenceAtTop", "---\n- a\n- b\n---\n", std::nullopt},
                    FrontmatterCase{"ScalarAtTop", "---\njust text\n---\n", std::nullopt},
                    FrontmatterCase{"NumberKey", "---\n1: one\n---\n", std::nullopt},
                    FrontmatterCase{"FlagKey", "---\nyes: one\n---\n", std::nullopt},
                    FrontmatterCase{"QuotedFlagKeyIsText", "---\n'yes': one\n---\n", Values{{"yes", "one"}}}),
    [](const testing::TestParamInfo<FrontmatterCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane
