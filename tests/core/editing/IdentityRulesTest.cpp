/*
 * Checks the rules that look beyond a single field value, chiefly by running whole edits through
 * EditOperationApplier::apply. Operations go in together with the current pages, and either the
 * new pages or a rejection comes out. The beacon and chain rules act on updates, host-derived
 * values are refused on inserts, and moves skip the insert rules. The BeaconIDs tests call
 * IdentityRules directly, because the duplicate rules rest on its canonical beacon form. Where a
 * rejection is compared as a whole, its message text is fixed too.
 */
#include "core/editing/EditOperationApplier.h"
#include "core/editing/IdentityRules.h"
#include "tests/core/editing/EditTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using edit_test::button;
using edit_test::group;
using edit_test::page;
using Value = EditFieldValue;

// Builds the stored form of a beacon trigger, while beaconRecord builds the form an edit carries.
// Both are needed because new triggers are compared with those stored on other pages.
Trigger beacon(std::string match) { return Trigger{.type = "beacon", .match = std::move(match)}; }

EditFieldRecord beaconRecord(std::string match) {
    return {{"type", Value::text("beacon")}, {"match", Value::text(std::move(match))}};
}

// Replaces the page's whole trigger list. The trigger numbers in the rejections count positions in
// this list, starting at 1.
EditOperation setTriggers(std::string pageId, std::vector<EditFieldRecord> triggers) {
    return EditOperation::update({EditItemKind::page, std::move(pageId)},
                                 {{"triggers", Value::records(std::move(triggers))}});
}

// If the edit goes through, the failure is recorded here and an empty rejection is returned,
// because error() must not be read from a result that holds a value.
EditRejection refusal(const std::vector<EditOperation>& operations, const std::vector<ConfigPage>& pages) {
    auto result = EditOperationApplier::apply(operations, pages);
    EXPECT_FALSE(result) << "the edit was applied";
    return result ? EditRejection{} : result.error();
}

// The forms are the word host in any letter case, exactly 4 or 8 hex digits, and a UUID in
// hyphenated groups of 8-4-4-4-12. Lengths of 3, 5, 6 and 7 digits fail, and nothing is trimmed,
// so a space at either end fails too.
TEST(BeaconIDs, ScannableFormsAreHostFourOrEightHexDigitsOrAUUID) {
    const std::vector<std::string> scannable = {
        "host",
        "HOST",
        "HoSt",
        "beef",
        "BEEF",
        "0123abcd",
        "0123ABCD",
        "E2C56DB5-DFFB-48D2-B060-D0F5A71096E0",
        "e2c56db5-dffb-48d2-b060-d0f5a71096e0",
    };
    for (const std::string& id : scannable) EXPECT_TRUE(IdentityRules::isScannableBeaconID(id)) << id;

    // The UUID near misses have no hyphens, a last group of 11 or 13 digits, a first group of 7,
    // or a trailing or doubled hyphen. The escaped text holds full-width digits, which are digits
    // in Unicode but not ASCII hex.
    const std::vector<std::string> unscannable = {
        "",
        "abc",
        "abcde",
        "abcdef",
        "abcdef0",
        "E2C56DB5DFFB48D2B060D0F5A71096E0",
        "E2C56DB5-DFFB-48D2-B060-D0F5A71096E",
        "E2C56DB5-DFFB-48D2-B060-D0F5A71096E00",
        "E2C56DB-DFFB-48D2-B060-D0F5A71096E0",
        " beef",
        "beef ",
        "\uFF11\uFF12\uFF13\uFF14",
        "ghij",
        "host ",
        "E2C56DB5-DFFB-48D2-B060-D0F5A71096E0-",
        "E2C56DB5--DFFB-48D2-B060-D0F5A71096E0",
    };
    for (const std::string& id : unscannable) EXPECT_FALSE(IdentityRules::isScannableBeaconID(id)) << id;
}

// scannedBeaconID brings a match to one canonical form, so that equal strings mean the same
// beacon: host becomes a fixed UUID and hex letters become upper case. Without this, host and its
// UUID could stand side by side unnoticed.
TEST(BeaconIDs, HostAndItsUUIDAreOneBeaconAndLetterCaseDoesNotCount) {
    EXPECT_EQ(IdentityRules::scannedBeaconID(beacon("Host")), "A7E8F3B1-4C2D-4F5E-9A1B-8D3C6E7F0A2B");
    EXPECT_EQ(IdentityRules::scannedBeaconID(beacon("a7e8f3b1-4c2d-4f5e-9a1b-8d3c6e7f0a2b")),
              "A7E8F3B1-4C2D-4F5E-9A1B-8D3C6E7F0A2B");
    EXPECT_EQ(IdentityRules::scannedBeaconID(beacon("beef")), "BEEF");
    // There is no ID without a match, nor for another trigger type, even if its match would be a
    // valid beacon form, as host is on the app trigger.
    EXPECT_FALSE(IdentityRules::scannedBeaconID(Trigger{.type = "beacon"}));
    EXPECT_FALSE(IdentityRules::scannedBeaconID(Trigger{.type = "app", .match = "host"}));
}

// The app trigger comes first to show that the number counts all triggers and not just beacons.
// 12345 has five digits, so trigger 2 is refused.
TEST(BeaconRules, AnUnscannableBeaconIsRefusedByItsNumber) {
    auto rejection = refusal(
        {setTriggers("p1", {{{"type", Value::text("app")}, {"match", Value::text("Mail")}}, beaconRecord("12345")})},
        {page("p1")});
    EXPECT_EQ(rejection, (EditRejection{EditRejection::Code::invalidValue,
                                        "Trigger 2 has a beacon ID that can't be scanned for. Nothing was changed. "
                                        "Enter host, a 4- or 8-digit hex ID, or a UUID such as "
                                        "E2C56DB5-DFFB-48D2-B060-D0F5A71096E0.",
                                        "p1"}));
}

// The clash is between canonical forms: host and the lower-case UUID are the same beacon, with
// beef between them. The later trigger is the one refused, hence trigger 3 against trigger 1.
TEST(BeaconRules, ABeaconTwiceOnOnePageNamesBothTriggers) {
    auto rejection = refusal({setTriggers("p1", {beaconRecord("host"), beaconRecord("beef"),
                                                 beaconRecord("a7e8f3b1-4c2d-4f5e-9a1b-8d3c6e7f0a2b")})},
                             {page("p1")});
    EXPECT_EQ(rejection, (EditRejection{EditRejection::Code::invalidValue,
                                        "Trigger 3 scans for the same beacon as trigger 1. Nothing was changed. Use "
                                        "a different beacon ID, or remove one of the two triggers.",
                                        "p1"}));
}

// Both other pages hold the beacon, each in different letter case. They are searched in list
// order, so office is named and desk is not.
TEST(BeaconRules, ABeaconOfAnotherPageNamesTheFirstSuchPage) {
    // No label is set here, so the message falls back to the page id.
    ConfigPage unlabeled = page("office");
    unlabeled.triggers = std::vector<Trigger>{beacon("BEEF")};
    ConfigPage labeled = page("desk");
    labeled.label = "Desk";
    labeled.triggers = std::vector<Trigger>{beacon("beef")};
    auto rejection = refusal({setTriggers("p1", {beaconRecord("Beef")})}, {page("p1"), unlabeled, labeled});
    EXPECT_EQ(rejection, (EditRejection{EditRejection::Code::invalidValue,
                                        "Trigger 1 scans for the same beacon as a trigger on page \u201Coffice\u201D. "
                                        "Nothing was changed. Use a different beacon ID, or remove the beacon trigger "
                                        "on page \u201Coffice\u201D first.",
                                        "p1"}));

    // The page's own stored triggers are not "another page".
    ConfigPage self = page("p1");
    // The update replaces this list. Comparing against it would refuse any edit that keeps a
    // beacon the page already has.
    self.triggers = std::vector<Trigger>{beacon("beef")};
    EXPECT_TRUE(EditOperationApplier::apply({setTriggers("p1", {beaconRecord("beef")})}, {self}));
}

// The stored pages already break the rules: p1 holds beef twice and an unscannable match, and p2
// holds beef again. A new label must still go through, or such pages could not be edited at all.
TEST(BeaconRules, RunOnlyWhenAnUpdateSetsThePagesTriggers) {
    ConfigPage first = page("p1");
    first.triggers = std::vector<Trigger>{beacon("beef"), beacon("beef"), beacon("nope!")};
    ConfigPage second = page("p2");
    second.triggers = std::vector<Trigger>{beacon("beef")};
    auto relabeled = EditOperationApplier::apply(
        {EditOperation::update({EditItemKind::page, "p1"}, {{"label", Value::text("Home")}})}, {first, second});
    ASSERT_TRUE(relabeled);
    EXPECT_EQ((*relabeled)[0].label, "Home");

    // Section triggers are never tested; a beacon without a match passes.
    ConfigPage withSection = page("p3", {group("s1")});
    // The two triggers do not clash with each other either, since neither has a scanned ID to
    // compare.
    EXPECT_TRUE(EditOperationApplier::apply(
        {setTriggers("p1", {{{"type", Value::text("beacon")}}, {{"type", Value::text("beacon")}}})},
        {page("p1"), second}));
    EXPECT_TRUE(EditOperationApplier::apply(
        {EditOperation::update({EditItemKind::section, "s1"},
                               {{"triggers", Value::records({{{"type", Value::text("app")}}})}})},
        {withSection, second}));
}

// A step is refused if it names the chain being updated, and the message gives its position
// counted from 1.
TEST(ChainRules, AChainMayNotRunItself) {
    // Takes the ids by value and loops by reference, so that each text can be moved into its
    // record.
    auto steps = [](std::vector<std::string> ids) {
        EditFieldValue::Records records;
        for (auto& id : ids) records.push_back({{"buttonId", Value::text(std::move(id))}});
        return Value::records(std::move(records));
    };
    std::vector<ConfigPage> pages = {page("p1", {button("c1", "chain"), button("b2")})};
    auto rejection =
        refusal({EditOperation::update({EditItemKind::button, "c1"}, {{"steps", steps({"c1", "b2"})}})}, pages);
    EXPECT_EQ(rejection,
              (EditRejection{EditRejection::Code::invalidValue,
                             "Step 1 runs this chain itself. Nothing was changed. Choose a different button.", "c1"}));

    // Only the step number matters here, so comparing the first seven characters is enough.
    auto second =
        refusal({EditOperation::update({EditItemKind::button, "c1"}, {{"steps", steps({"b2", "c1"})}})}, pages);
    EXPECT_EQ(second.message.substr(0, 7), "Step 2 ");

    // Other buttons pass, whether or not they exist.
    EXPECT_TRUE(EditOperationApplier::apply(
        {EditOperation::update({EditItemKind::button, "c1"}, {{"steps", steps({"b2", "gone"})}})}, pages));
}

// Presence counts, not content: hasChildren is refused even when false, and transcriptions even
// when empty. If several such values are present, a fixed order decides which is named, so
// hasChildren is reported before metadata and hasMore before totalCount.
TEST(HostDerivedValues, InsertsCarryingThemAreRefusedInTestOrder) {
    auto insertButton = [](ButtonConfig inserted) { return EditOperation::insert(inserted, {"p1", std::nullopt, 0}); };
    std::vector<ConfigPage> pages = {page("p1")};

    ButtonConfig childless = button("b1");
    childless.hasChildren = false;
    childless.metadata = std::map<std::string, std::string>{{"_source", "x"}};
    EXPECT_EQ(refusal({insertButton(childless)}, pages), EditRejection::readOnlyField("Opens a List", "b1"));

    // One reserved name is enough, even beside an ordinary one. On an insert this is a read-only
    // rejection of the whole metadata field, while an update gets a rejection that names the
    // entry.
    ButtonConfig reserved = button("b1");
    reserved.metadata = std::map<std::string, std::string>{{"note", "x"}, {"_source", "x"}};
    EXPECT_EQ(refusal({insertButton(reserved)}, pages), EditRejection::readOnlyField("Metadata", "b1"));

    ButtonConfig first = button("b1");
    first.detailFields = std::vector<DetailField>{};
    first.appIconData = "aWNvbg==";
    EXPECT_EQ(refusal({insertButton(first)}, pages), EditRejection::readOnlyField("App Icon", "b1"));

    ButtonGroup counted = group("s1", {button("b1")});
    counted.totalCount = 3;
    counted.hasMore = true;
    EXPECT_EQ(refusal({EditOperation::insert(counted, {"p1", std::nullopt, 0})}, pages),
              EditRejection::readOnlyField("Has More Items", "s1"));

    // Buttons inside an inserted section are checked too, and the rejection carries the button's
    // id, not the section's.
    ButtonConfig grouped = button("b2");
    grouped.groupId = "s1";
    EXPECT_EQ(refusal({EditOperation::insert(group("s1", {button("b1"), grouped}), {"p1", std::nullopt, 0})}, pages),
              EditRejection::readOnlyField("Section ID", "b2"));

    // The page and its button both carry a host-derived value, and the page's own is reported
    // first.
    ConfigPage transcribed = page("p2", {grouped});
    transcribed.transcriptions = std::vector<TranscriptionData>{};
    EXPECT_EQ(refusal({EditOperation::insert(transcribed, {std::nullopt, std::nullopt, 0})}, pages),
              EditRejection::readOnlyField("Transcriptions", "p2"));

    // The check also reaches sections inside an inserted page, so gh-runs is named and not p2.
    ConfigPage integrated = page("p2", {button("b1"), group("gh-runs", {}, "github")});
    EXPECT_EQ(refusal({EditOperation::insert(integrated, {std::nullopt, std::nullopt, 0})}, pages),
              EditRejection::readOnlyField("Integration", "gh-runs"));
}

// A stored button may already carry values the host has set. Running the insert rules on a move
// would make such a button impossible to move.
TEST(HostDerivedValues, MovesDoNotRunTheInsertRules) {
    ButtonConfig derived = button("b1");
    derived.groupColor = "#123456";
    auto moved =
        EditOperationApplier::apply({EditOperation::move({EditItemKind::button, "b1"}, {"p1", std::nullopt, 1})},
                                    {page("p1", {derived, button("b2")})});
    ASSERT_TRUE(moved);
    // The index counts after the button has been taken out: b1, b2 shrinks to b2, and placing b1
    // at 1 gives b2, b1.
    EXPECT_EQ(edit_test::entryIDs((*moved)[0]), (std::vector<std::string>{"b2", "b1"}));
}

// Names that begin with an underscore are refused. Both _z and _a are present, and the first in
// sorted order, _a, is reported.
TEST(ReservedMetadataNames, AnUpdateWritingThemIsAnInvalidValue) {
    std::vector<ConfigPage> pages = {page("p1", {button("b1")})};
    auto rejection =
        refusal({EditOperation::update({EditItemKind::button, "b1"},
                                       {{"metadata", Value::map({{"note", "a"}, {"_z", "b"}, {"_a", "c"}})}})},
                pages);
    EXPECT_EQ(rejection, EditRejection::reservedMetadataName("_a", "b1"));
    // The rule looks at names only, so _a is allowed as the value of note.
    EXPECT_TRUE(EditOperationApplier::apply(
        {EditOperation::update({EditItemKind::button, "b1"}, {{"metadata", Value::map({{"note", "_a"}})}})}, pages));
}

}  // namespace
}  // namespace corvane
