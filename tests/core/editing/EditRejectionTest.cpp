/*
 * Pins the values of EditRejection that reach users and other processes: the code text, the target
 * id, the exact message, the JSON form and the way back from an RPC error. A table test compares
 * the factories with literal text, and a second test fixes the spelling and order of the codes.
 * The last two tests send rejections through jsonText and fromJSON, and through fromRPCError, and
 * compare the results as whole values. Input with a missing or misspelled code must give no
 * rejection at all.
 */
#include "core/editing/EditRejection.h"
#include "tests/core/editing/EditTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using edit_test::codeText;
using edit_test::fromJSON;
using edit_test::jsonText;

// One factory call beside what it must produce. The expected parts are written out by hand instead
// of being taken from the rejection, so a change of wording or code in a factory shows up as a
// failure.
struct FactoryCase {
    EditRejection rejection;
    // Kept as text, not as the enum, so that the spelling of the code is checked along with the
    // choice of code.
    std::string code;
    // An empty optional means the rejection names no target, which differs from a target with an
    // empty id.
    std::optional<std::string> targetId;
    std::string message;
};

// The messages are compared character by character, including the curly quotes around field names.
// Arguments show up in the text: EditItemKind::page gives "That page is no longer in the deck."
// and "Home" gives "Can't hide Home."
TEST(EditRejection, FactoriesGiveTheirCodeTargetAndExactText) {
    // Rows go by factory, not by code: invalidValue and reservedMetadataName share "invalid_value"
    // and differ in their message. Adjacent string literals join with nothing between them, so the
    // space before a line break belongs to the expected text.
    const std::vector<FactoryCase> cases = {
        {EditRejection::invalidDestination("b1"), "invalid_destination", "b1",
         "The item can't go there. Nothing was changed. Pick a different spot and try again."},
        {EditRejection::invalidDestination(std::nullopt), "invalid_destination", std::nullopt,
         "The item can't go there. Nothing was changed. Pick a different spot and try again."},
        {EditRejection::targetMissing(EditItemKind::page, "p1"), "target_missing", "p1",
         "That page is no longer in the deck. Nothing was changed. Refresh the page and try again."},
        {EditRejection::targetMissing(EditItemKind::section, "s1"), "target_missing", "s1",
         "That section is no longer in the deck. Nothing was changed. Refresh the page and try again."},
        {EditRejection::targetMissing(EditItemKind::button, "b1"), "target_missing", "b1",
         "That button is no longer in the deck. Nothing was changed. Refresh the page and try again."},
        {EditRejection::injectedReadOnly("s1"), "injected_read_only", "s1",
         "This section comes from an integration and is read-only. Nothing was changed. Add and change items in "
         "your own sections instead."},
        {EditRejection::readOnlyField("ID", "b1"), "read_only_field", "b1",
         "\u201CID\u201D can't be changed in the editor. Nothing was changed. Change it in buttons.yaml on your "
         "computer "
         "instead."},
        {EditRejection::unknownField("color", EditItemKind::button, "b1"), "unknown_field", "b1",
         "This button has no setting called \u201Ccolor\u201D. Nothing was changed. Update Corvane on your iPhone "
         "and your computer, then try again."},
        {EditRejection::unknownField("x", EditItemKind::chromeRow, "dock"), "unknown_field", "dock",
         "This chromeRow has no setting called \u201Cx\u201D. Nothing was changed. Update Corvane on your iPhone "
         "and your computer, then try again."},
        {EditRejection::checkFailed("p1"), "check_failed", "p1",
         "The deck wouldn't load correctly after this edit. Nothing was changed. Try a different edit, or make "
         "this change in buttons.yaml on your computer."},
        {EditRejection::invalidValue("Color", "b1"), "invalid_value", "b1",
         "That value doesn't work for \u201CColor\u201D. Nothing was changed. Check the value and try again."},
        {EditRejection::reservedMetadataName("_source", "b1"), "invalid_value", "b1",
         "Metadata names starting with \u201C_\u201D are reserved for Corvane. Nothing was changed. Choose a name "
         "without the leading underscore."},
        {EditRejection::idCollision("b7"), "id_collision", "b7",
         "A new item clashed with one already in the deck. Nothing was changed. Try adding the item again."},
        {EditRejection::hideLastVisiblePage("p1"), "hide_last_visible_page", "p1",
         "Can't hide the last visible page. A deck needs at least one. Nothing was changed. Show another page "
         "first."},
        {EditRejection::hideNavPage("Home", "p1"), "hide_nav_page", "p1",
         "Can't hide Home. The navigation bar opens it."},
        {EditRejection::saveFailed(), "save_failed", std::nullopt,
         "Your computer couldn't save the deck. Nothing was changed. Make sure buttons.yaml on your computer can be "
         "saved, "
         "then try again."},
        {EditRejection::editingUnavailable(), "editing_unavailable", std::nullopt,
         "This computer doesn't allow editing from your iPhone. Nothing was changed. Edit buttons.yaml on your "
         "computer "
         "instead."},
    };
    // The message is printed on a mismatch because it tells the rows apart better than an index
    // would.
    for (const FactoryCase& factory : cases) {
        EXPECT_EQ(codeText(factory.rejection.code), factory.code) << factory.message;
        EXPECT_EQ(factory.rejection.targetId, factory.targetId) << factory.message;
        EXPECT_EQ(factory.rejection.message, factory.message);
        // describe() must give the message alone, with no code or target added.
        EXPECT_EQ(factory.rejection.describe(), factory.message);
    }
    // The offending name is not kept: "_a" and "_zz" on the same button give equal rejections,
    // while the target id stays part of the value.
    EXPECT_EQ(EditRejection::reservedMetadataName("_a", "b1"), EditRejection::reservedMetadataName("_zz", "b1"));
}

TEST(EditRejection, CodesHaveFifteenSnakeCaseTextsMatchedExactly) {
    // The order matters as well as the spelling, since the loop below pairs these texts with the
    // enum cases by position.
    const std::vector<std::string> texts = {
        "target_missing",         "unknown_field", "read_only_field",  "invalid_value",   "invalid_destination",
        "injected_read_only",     "id_collision",  "delete_last_page", "delete_nav_page", "delete_chain_step",
        "hide_last_visible_page", "hide_nav_page", "check_failed",     "save_failed",     "editing_unavailable",
    };
    auto cases = codec::allCases<EditRejection::Code>();
    // Stops the test on a count mismatch, so the loop can't index past the end of the shorter
    // list.
    ASSERT_EQ(cases.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(codeText(cases[i]), texts[i]);
    // Lookup by text is case-sensitive; upper case finds no code instead of being folded to
    // "check_failed".
    EXPECT_FALSE(codec::enumFromRawText<EditRejection::Code>("CHECK_FAILED"));
}

TEST(EditRejection, JSONLeavesAnAbsentTargetOutAndReadsBackEqual) {
    EditRejection missing = EditRejection::targetMissing(EditItemKind::page, "p1");
    // The whole string is compared, so the key order code, message, targetId and the lack of
    // whitespace are part of the expectation. The two raw literals join into one sentence, with
    // the space after "deck." at the end of the first.
    EXPECT_EQ(jsonText(missing), R"({"code":"target_missing","message":"That page is no longer in the deck. )"
                                 R"(Nothing was changed. Refresh the page and try again.","targetId":"p1"})");
    EXPECT_EQ(fromJSON<EditRejection>(jsonText(missing)), missing);
    // An absent target must drop the key entirely; writing it as null would still leave "targetId"
    // in the text and fail here.
    EXPECT_EQ(jsonText(EditRejection::saveFailed()).find("targetId"), std::string::npos);
    EXPECT_EQ(fromJSON<EditRejection>(jsonText(EditRejection::saveFailed())), EditRejection::saveFailed());

    // Three refusals: a code in the wrong case, then a missing message, then a missing code. A
    // missing targetId is accepted, as the saveFailed round trip above shows.
    EXPECT_FALSE(fromJSON<EditRejection>(R"({"code":"TARGET_MISSING","message":"m"})"));
    EXPECT_FALSE(fromJSON<EditRejection>(R"({"code":"target_missing"})"));
    EXPECT_FALSE(fromJSON<EditRejection>(R"({"message":"m"})"));
}

TEST(EditRejection, IsRebuiltFromThePartsOfAnRPCError) {
    EditRejection missing = EditRejection::targetMissing(EditItemKind::button, "b1");
    // With the original message and target passed in, the rebuilt value equals the one the factory
    // made.
    EXPECT_EQ(EditRejection::fromRPCError(-32030, "target_missing", missing.message, "b1"), missing);

    // An empty target string comes back as no target, and the message "m" is kept as given instead
    // of being replaced by the checkFailed wording.
    auto rebuilt = EditRejection::fromRPCError(-32030, "check_failed", "m", "");
    // Has to hold before the dereference on the next line.
    ASSERT_TRUE(rebuilt);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(*rebuilt, (EditRejection{EditRejection::Code::checkFailed, "m", std::nullopt}));
    // A different error number still gives a rejection when the code text is known.
    EXPECT_EQ(EditRejection::fromRPCError(-32600, "save_failed", "m", std::nullopt)->code,
              EditRejection::Code::saveFailed);
    EXPECT_FALSE(EditRejection::fromRPCError(-32030, "CHECK_FAILED", "m", std::nullopt));
    EXPECT_FALSE(EditRejection::fromRPCError(-32030, "nope", "m", std::nullopt));
    // Without a code text nothing is rebuilt, even though a message and a target are present.
    EXPECT_FALSE(EditRejection::fromRPCError(-32030, std::nullopt, "m", "b1"));
}

}  // namespace
}  // namespace corvane
