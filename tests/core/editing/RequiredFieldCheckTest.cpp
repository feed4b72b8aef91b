/*
 * Checks which required keys missingKeys reports for buttons, sections and pages, and that a
 * record it cannot write as JSON gives an error rather than a list. The first three tests go
 * through missing; the last calls missingKeys itself because it inspects the error.
 */
#include "core/editing/RequiredFieldCheck.h"
#include "tests/core/editing/EditTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace corvane {
namespace {

using edit_test::button;
using Keys = std::vector<std::string>;

Keys missing(const auto& record) {
    auto keys = RequiredFieldCheck::missingKeys(record);
    EXPECT_TRUE(keys) << (keys ? "" : keys.error().description);
    // This marker matches no expected list, so a failed check cannot pass for a record with
    // nothing missing.
    return keys ? *keys : Keys{"<error>"};
}

TEST(RequiredFieldCheck, ButtonsAreJudgedByTheCommonRowsThenTheirActionsRows) {
    ButtonConfig inject = button("b1");
    EXPECT_EQ(missing(inject), (Keys{"prompt"}));
    // Text made only of whitespace counts as unset.
    inject.prompt = " \n ";
    EXPECT_EQ(missing(inject), (Keys{"prompt"}));
    inject.prompt = "x";
    EXPECT_EQ(missing(inject), Keys{});

    ButtonConfig unnamed = button("", "launchApp");
    EXPECT_EQ(missing(unnamed), (Keys{"id", "bundleId"}));
    // An unknown action is still asked for a prompt.
    EXPECT_EQ(missing(button("b1", "not-an-action")), (Keys{"prompt"}));
    EXPECT_EQ(missing(button("b1", "chain")), (Keys{"steps"}));
    EXPECT_EQ(missing(button("b1", "forgetPin")), Keys{});
}

TEST(RequiredFieldCheck, AnEmptyListIsMissingAndAListWithAnEmptyRecordIsNot) {
    ButtonConfig cycle = button("b1", "cycle");
    cycle.states = std::vector<CycleState>{};
    EXPECT_EQ(missing(cycle), (Keys{"states"}));
    // Only the list's size matters here: one CycleState with nothing set is enough.
    cycle.states = std::vector<CycleState>{CycleState{}};
    EXPECT_EQ(missing(cycle), Keys{});
}

TEST(RequiredFieldCheck, SectionsAndPagesNeedAnID) {
    EXPECT_EQ(missing(edit_test::group("s1")), Keys{});
    EXPECT_EQ(missing(edit_test::group("\t")), (Keys{"id"}));
    EXPECT_EQ(missing(edit_test::page("p1")), Keys{});
    EXPECT_EQ(missing(edit_test::page("")), (Keys{"id"}));
}

TEST(RequiredFieldCheck, ARecordThatCannotBeWrittenAsJSONIsAnError) {
    ButtonConfig broken = button("b1");
    // JSON has no form for infinity, so writing the button fails.
    broken.silenceTimeout = std::numeric_limits<double>::infinity();
    auto keys = RequiredFieldCheck::missingKeys(broken);
    ASSERT_FALSE(keys);
    EXPECT_NE(keys.error().description.find("ButtonConfig"), std::string::npos);
}

}  // namespace
}  // namespace corvane
